// zorla-index [--manifest MANIFEST] FILE
// Loads the importer plug-in the way the desktop's indexing host does, imports
// FILE and prints the extracted attributes as one JSON object on one line.
// Exit status: 0 imported, 1 the file yielded nothing (with the reason on
// standard error), 2 usage or plug-in error; --help prints the usage.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "extensions/common/CommandLine.h"
#include "extensions/importer/ImporterHost.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/ProjectFileSafety.h"

#ifndef ZORLA_IMPORTER_MANIFEST_RELATIVE
#error "ZORLA_IMPORTER_MANIFEST_RELATIVE must name the manifest relative to the program's folder"
#endif

namespace {

// The plug-in answers only whether it extracted anything, as the indexing
// host expects; a person at a terminal wants the reason, so read the file
// again the way the plug-in does and say where that fails.
std::string whyNothing(const std::string& file) {
  using namespace zorla;
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return extensions::inputReason(bytes.error(), "");
  auto project = IxaProject::parse(*bytes);
  if (!project) return extensions::inputReason(project.error(), "not a project");
  return "no attributes extracted";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zorla;
  constexpr std::string_view kSynopsis = "zorla-index [--manifest MANIFEST] FILE";
  if (extensions::asksForHelp(argc, argv)) return extensions::usage(kSynopsis, true);
  std::string manifest;
  std::vector<std::string> files;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (options && arg == "--manifest" && i + 1 < argc) {
      manifest = argv[++i];
    } else if (options && arg == "--") {
      options = false;
    } else if (options && arg.size() > 1 && arg.front() == '-') {
      files.clear();
      break;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.size() != 1 || files.front().empty()) {
    return extensions::usage(kSynopsis, false);
  }
  const std::string& file = files.front();
  if (manifest.empty()) {
    auto beside = extensions::besideProgram(ZORLA_IMPORTER_MANIFEST_RELATIVE);
    if (!beside) return extensions::fail("zorla-index", beside.error());
    manifest = beside->string();
  }

  auto host = importer::ImporterHost::load(manifest);
  if (!host) return extensions::fail("zorla-index", host.error());

  importer::AttributeTable attributes;
  auto imported = (*host)->importFile(attributes, file, importer::projectContentType);
  if (!imported) return extensions::fail("zorla-index", imported.error());
  if (!*imported) {
    extensions::report("zorla-index", file, whyNothing(file));
    return 1;
  }
  const std::string line = json::serialize(attributes.toJson()) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 2;
}
