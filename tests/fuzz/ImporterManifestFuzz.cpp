// The importer host's manifest parser on arbitrary bytes: it either refuses
// the text or yields a manifest whose library is a plain file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Fuzz builds leave extensions/ out of the tree, so the parser's sources are
// compiled in here directly.
#include "extensions/importer/PlugInManifest.cpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorla::importer;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = PlugInManifest::parse(text);
  if (manifest) {
    const std::string& library = manifest->library;
    if (library.empty() || library.find('/') != std::string::npos || library == "..") std::abort();
    for (const auto& [type, factories] : manifest->types) {
      if (auto factory = manifest->factoryFor(type)) {
        if (factory->second.empty()) std::abort();
      }
    }
  }
  if (auto id = parseUuid(text.substr(0, 36))) {
    if (!(parseUuid(formatUuid(*id)).value() == *id)) std::abort();
  }
  return 0;
}
