#pragma once
// The description installed beside a plug-in library: which library file it
// is, which factory functions it exports under which factory ids, and which
// factories make instances of which types. The host reads it to find the
// factory for a type without calling into the library first.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "extensions/importer/ImporterAbi.h"
#include "projectmodel/Result.h"

namespace zorla::importer {

struct PlugInManifest {
  static constexpr std::size_t maxBytes = 65536;
  static constexpr const char* format = "zorla-plugin";

  std::string identifier;
  // A plain file name in the manifest's own folder.
  std::string library;
  // Factory id and the name of the exported function.
  std::vector<std::pair<ZorlaUUIDBytes, std::string>> factories;
  // Type id and the factory ids that make it, in manifest order.
  std::vector<std::pair<ZorlaUUIDBytes, std::vector<ZorlaUUIDBytes>>> types;
  std::vector<std::string> contentTypes;

  // Fails with invalidError() for anything but a complete, well-formed manifest.
  static Result<PlugInManifest> parse(std::string_view text);
  // A bounded read that follows no symbolic link, then parse().
  static Result<PlugInManifest> read(const std::filesystem::path& file);

  // The first factory registered for `type` that has an exported function.
  std::optional<std::pair<ZorlaUUIDBytes, std::string>> factoryFor(const ZorlaUUIDBytes& type) const;

  static Error invalidError();
};

// "8B08C4BF-415B-11D8-B3F9-0003936726FC" (either case) to its 16 bytes.
std::optional<ZorlaUUIDBytes> parseUuid(std::string_view text);
std::string formatUuid(const ZorlaUUIDBytes& id);

}  // namespace zorla::importer
