/*
 * Turns a bounded JSON text into a manifest and answers which exported function makes a given
 * type. Parsing checks and copies one section at a time and stops at the first violation, so a
 * caller gets a complete manifest or an error. Ids are text in the JSON but 16 bytes in memory,
 * which lets the lookup match them whatever their letter case. That lookup joins two lists: type
 * to factory ids, then factory id to function name.
 */
#include "extensions/importer/PlugInManifest.h"

#include <algorithm>

#include "projectmodel/BoundedFile.h"
#include "projectmodel/Json.h"

namespace zorla::importer {

namespace {

// A valid manifest needs only three levels: the root, the types object and a list of factory ids.
constexpr std::size_t kMaxDepth = 8;
constexpr std::size_t kMaxSymbolLength = 128;
constexpr std::size_t kMaxFileNameLength = 255;

// The -1 for anything but a hex digit is also how parseUuid rejects a hyphen in the wrong place.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The library is looked up only in the manifest's own folder.
bool isPlainFileName(std::string_view name) {
  // A slash could lead out of the folder, and a NUL would cut the name short once it is passed on
  // as a C string.
  return !name.empty() && name.size() <= kMaxFileNameLength && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The ranges are spelled out so that the current locale cannot widen what counts as a letter.
bool isCIdentifier(std::string_view name) {
  if (name.empty() || name.size() > kMaxSymbolLength) return false;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(), [&](char c) { return letter(c) || digit(c); });
}

}  // namespace

// Hyphens must sit at offsets 8, 13, 18 and 23; the digit pairs between them fill 4, 2, 2, 2 and 6
// bytes, 16 in all. A leading "8b" gives 8 * 16 + 11 = 139 as the first byte.
std::optional<ZorlaUUIDBytes> parseUuid(std::string_view text) {
  if (text.size() != 36) return std::nullopt;
  ZorlaUUIDBytes id{};
  std::size_t byte = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (text[i] != '-') return std::nullopt;
      ++i;
      continue;
    }
    const int high = hexDigit(text[i]);
    const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
    if (high < 0 || low < 0 || byte >= sizeof id.bytes) return std::nullopt;
    id.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
    i += 2;
  }
  if (byte != sizeof id.bytes) return std::nullopt;
  return id;
}

std::string formatUuid(const ZorlaUUIDBytes& id) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < sizeof id.bytes; ++i) {
    // Hyphens go before bytes 4, 6, 8 and 10, so 32 digits and 4 hyphens make the 36 characters
    // parseUuid expects.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += digits[id.bytes[i] >> 4];
    text += digits[id.bytes[i] & 0xF];
  }
  return text;
}

Error PlugInManifest::invalidError() { return Error::own("The plug-in manifest is not valid.", 1); }

Result<PlugInManifest> PlugInManifest::parse(std::string_view text) {
  // The file read has its own bound, but this function can also be called directly with text of
  // any size.
  if (text.size() > maxBytes) return invalidError();
  auto parsed = json::parse(text, kMaxDepth);
  if (!parsed) return invalidError();
  const json::Object* root = parsed->if_object();
  if (!root) return invalidError();

  // A missing member compares unequal to the expected text, so absence and a wrong value fail
  // alike.
  if (json::stringMember(*root, "format") != std::optional<std::string_view>(format)) return invalidError();
  const json::Value* version = json::member(*root, "version");
  if (!version || !json::numberEquals(*version, 1)) return invalidError();

  PlugInManifest manifest;
  auto identifier = json::stringMember(*root, "identifier");
  if (!identifier || identifier->empty()) return invalidError();
  manifest.identifier = std::string(*identifier);

  auto library = json::stringMember(*root, "library");
  if (!library || !isPlainFileName(*library)) return invalidError();
  manifest.library = std::string(*library);

  const json::Object* factories = json::objectMember(*root, "factories");
  if (!factories || factories->empty()) return invalidError();
  for (const auto& member : *factories) {
    auto id = parseUuid(member.key());
    const json::String* symbol = member.value().if_string();
    if (!id || !symbol || !isCIdentifier(*symbol)) return invalidError();
    manifest.factories.emplace_back(*id, std::string(*symbol));
  }

  // Factory ids listed here are not matched against the factories section; factoryFor passes over
  // those without an entry. An empty list is accepted and yields no factory.
  const json::Object* types = json::objectMember(*root, "types");
  if (!types || types->empty()) return invalidError();
  for (const auto& member : *types) {
    auto type = parseUuid(member.key());
    const json::Array* list = member.value().if_array();
    if (!type || !list) return invalidError();
    std::vector<ZorlaUUIDBytes> ids;
    for (const json::Value& entry : *list) {
      const json::String* idText = entry.if_string();
      auto id = idText ? parseUuid(*idText) : std::nullopt;
      if (!id) return invalidError();
      ids.push_back(*id);
    }
    manifest.types.emplace_back(*type, std::move(ids));
  }

  // This section may be absent, which leaves the list empty; when present it must be an array of
  // non-empty strings.
  if (const json::Value* contentTypes = json::member(*root, "contentTypes")) {
    const json::Array* list = contentTypes->if_array();
    if (!list) return invalidError();
    for (const json::Value& entry : *list) {
      const json::String* type = entry.if_string();
      if (!type || type->empty()) return invalidError();
      manifest.contentTypes.emplace_back(*type);
    }
  }
  return manifest;
}

Result<PlugInManifest> PlugInManifest::read(const std::filesystem::path& file) {
  auto bytes = BoundedFile::read(file, {maxBytes, invalidError(), invalidError()});
  if (!bytes) return bytes.error();
  return parse(*bytes);
}

std::optional<std::pair<ZorlaUUIDBytes, std::string>> PlugInManifest::factoryFor(const ZorlaUUIDBytes& type) const {
  for (const auto& [typeId, factoryIds] : types) {
    if (!(typeId == type)) continue;
    // Ids are tried in the order the type lists them: given A then B, with a function registered
    // only for B, the result is B.
    for (const ZorlaUUIDBytes& factoryId : factoryIds) {
      for (const auto& factory : factories) {
        if (factory.first == factoryId) return factory;
      }
    }
  }
  return std::nullopt;
}

}  // namespace zorla::importer
