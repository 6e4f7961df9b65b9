// Clipboard content comes from other programs. The first byte picks the type
// the bytes are offered as (and whether plain text stands beside them); every
// read ends in one of the known kinds with its data, or in one of the
// clipboard's own errors or the JSON reader's. The same bytes also go
// through the envelope check, which may only answer codes 1 to 3 or a JSON
// error.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/clipboard/NodePasteboard.h"

namespace {
namespace np = zorla::NodePasteboard;

void require(bool condition) {
  if (!condition) std::abort();
}

constexpr std::array<std::string_view, 14> kTypes = {
    np::nodes, np::svg, np::png,  np::tiff,   np::jpeg,   np::heic,   np::webp,
    np::gif,   np::string, np::plainText, np::rtf[0], np::rtf[1], np::html, "application/x-other"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view type = kTypes[data[0] % kTypes.size()];
  const bool withText = data[0] & 0x80;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  auto valid = np::validateNodes(bytes);
  if (!valid) {
    const auto& e = valid.error();
    require(e.domain == zorla::Error::jsonDomain || (e.code >= 1 && e.code <= 3));
  }

  zorla::PasteboardFirstItem item;
  item.types.emplace_back(type);
  item.read.push_back({std::string(type), bytes});
  if (withText) {
    item.types.emplace_back(np::string);
    item.read.push_back({std::string(np::string), "beside"});
  }
  auto read = np::readItem(item);
  if (!read) {
    const auto& e = read.error();
    require(e.domain == zorla::Error::jsonDomain || (e.code >= 1 && e.code <= 3) || (e.code >= 7 && e.code <= 9));
    return 0;
  }
  const auto kind = zorla::json::stringMember(*read, "kind");
  require(kind.has_value());
  if (*kind == "empty") {
    require(read->size() == 1);
    return 0;
  }
  const auto text = zorla::json::stringMember(*read, "data");
  require(text.has_value());
  if (*kind == "image") require(text->starts_with(np::pngDataUrlPrefix));
  if (*kind == "nodes") require(np::validateNodes(*text).ok());
  return 0;
}
