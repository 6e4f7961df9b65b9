// zorla-thumbnailer -s SIZE INPUT OUTPUT.png
// The freedesktop thumbnailer entry: draws INPUT's cover so that its longer
// side is SIZE pixels and writes it as PNG to OUTPUT (replaced atomically).
// --help prints the usage. Exit status: 0 written, 1 no thumbnail for this file (or OUTPUT is INPUT
// under another name, which is refused untouched), 2 usage error.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/common/CommandLine.h"
#include "extensions/thumbnail/ThumbnailImage.h"
#include "extensions/thumbnail/ZorlaThumbnailProvider.h"
#include "projectmodel/AtomicFile.h"

namespace {

constexpr int kMaxSize = 4096;

std::optional<int> parseSize(std::string_view text) {
  int size = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (size < 1 || size > kMaxSize) return std::nullopt;
  return size;
}

int usage(bool asked = false) {
  return zorla::extensions::usage("zorla-thumbnailer -s SIZE INPUT OUTPUT.png  (SIZE from 1 to 4096)", asked);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorla;
  if (extensions::asksForHelp(argc, argv)) return usage(true);
  std::optional<int> size;
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options && arg == "-s") {
      if (i + 1 >= argc || size) return usage();
      size = parseSize(argv[++i]);
      if (!size) return usage();
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      return usage();
    } else {
      files.emplace_back(arg);
    }
  }
  if (!size || files.size() != 2 || files[0].empty() || files[1].empty()) return usage();

  if (extensions::sameFile(files[0], files[1])) {
    extensions::report("zorla-thumbnailer", files[1], "the output is the input file; nothing was written");
    return 1;
  }

  const double edge = *size;
  std::optional<std::string> png;
  std::optional<Error> failure;
  ZorlaThumbnailProvider().provideThumbnail(
      FileThumbnailRequest{files[0], ThumbnailSize{edge, edge}},
      [&](std::optional<ThumbnailReply> reply, std::optional<Error> error) {
        if (!reply) {
          failure = error;
          return;
        }
        auto encoded = thumbnailPng(*reply, 1);
        if (encoded) {
          png = std::move(*encoded);
        } else {
          failure = encoded.error();
        }
      });
  if (!png) {
    extensions::report("zorla-thumbnailer", files[0],
                       extensions::inputReason(failure.value_or(Error::own("No thumbnail was drawn.", 1)),
                                               "no thumbnail can be drawn of this input"));
    return 1;
  }
  if (auto written = AtomicFile::write(*png, files[1], {.mode = 0600}); !written) {
    extensions::report("zorla-thumbnailer", files[1], extensions::outputReason(written.error()));
    return 1;
  }
  return 0;
}
