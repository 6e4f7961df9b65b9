// zorla-preview FILE OUT.pdf
// Serves one preview request for FILE and writes the reply's PDF to OUT.pdf
// (replacing it atomically; a new PDF gets the usual 0666 less the umask, a
// replaced one keeps its mode). On failure prints "zorla-preview: FILE: REASON"
// naming the input or the output that failed, and exits with status 1; a
// usage error exits with status 2 (--help prints the usage and exits 0).
// OUT.pdf that is FILE under another name, or that exists and is not a PDF (a
// project given as the output by mistake), is refused before anything is read
// or written.
#include <cstdio>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/common/CommandLine.h"
#include "extensions/preview/ZorlaPreviewProvider.h"
#include "projectmodel/AtomicFile.h"

int main(int argc, char** argv) {
  using namespace zorla;
  constexpr std::string_view kSynopsis = "zorla-preview FILE OUT.pdf";
  if (extensions::asksForHelp(argc, argv)) return extensions::usage(kSynopsis, true);
  std::vector<std::string> args;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      args.clear();
      break;
    } else {
      args.emplace_back(arg);
    }
  }
  if (args.size() != 2 || args[0].empty() || args[1].empty()) {
    return extensions::usage(kSynopsis, false);
  }

  if (extensions::sameFile(args[0], args[1])) {
    extensions::report("zorla-preview", args[1], "the output is the input file; nothing was written");
    return 1;
  }
  if (!extensions::replaceableOutput(args[1], "%PDF-")) {
    extensions::report("zorla-preview", args[1], "the output exists and is not a PDF; nothing was written");
    return 1;
  }

  std::promise<Result<PreviewReply>> answered;
  auto answer = answered.get_future();
  {
    ZorlaPreviewProvider provider(std::make_shared<SyslogSink>());
    provider.providePreview(FilePreviewRequest{args[0]},
                            [&answered](Result<PreviewReply> reply) { answered.set_value(std::move(reply)); });
  }
  Result<PreviewReply> reply = answer.get();
  if (!reply) {
    extensions::report("zorla-preview", args[0],
                       extensions::inputReason(reply.error(), "not a project that can be previewed"));
    return 1;
  }
  if (auto written = AtomicFile::write(reply->data(), args[1]); !written) {
    extensions::report("zorla-preview", args[1], extensions::outputReason(written.error()));
    return 1;
  }
  return 0;
}
