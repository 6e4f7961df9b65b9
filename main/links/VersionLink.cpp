/*
 * Builds version links, reads the document id back out of them, and lists the URL schemes that a
 * desktop entry names. Writing serializes the JSON and then escapes it; reading undoes those steps
 * in reverse and checks the shape after each. The length limits apply only on reading, so a link
 * can be built that is refused later.
 */
#include "main/links/VersionLink.h"

#include "main/server/HttpRequest.h"
#include "projectmodel/Json.h"

namespace zorla::VersionLink {

namespace {

// The link is at most 4 KiB, so nothing deeper than this can be a real one.
constexpr std::size_t kMaxDepth = 32;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string make(std::string_view documentId, std::string_view snapshotId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text = json::serialize(json::Array{1, json::Value(std::string(documentId)), json::Value(std::string(snapshotId))});
  std::string link = std::string(kScheme) + ":";
  // The unsigned type keeps bytes from 0x80 up positive, so the shift gives an index from 0 to 15.
  // For example, '[' is 0x5B and becomes %5B.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      link += static_cast<char>(c);
    } else {
      link += '%';
      link += kHex[c >> 4];
      link += kHex[c & 0xF];
    }
  }
  return link;
}

std::optional<std::string> documentId(std::string_view link) {
  if (link.size() > kMaxLinkBytes) return std::nullopt;
  // The size test comes before the index, so a bare scheme without a colon is refused and not read
  // past its end.
  if (!link.starts_with(kScheme) || link.size() == kScheme.size() || link[kScheme.size()] != ':') return std::nullopt;
  // Decoded whole; a malformed escape or bytes that are not UTF-8 refuse.
  auto decoded = http::percentDecode(link.substr(kScheme.size() + 1));
  if (!decoded) return std::nullopt;
  // An array or object at the top; anything else is no link of ours.
  auto parsed = json::parse(*decoded, kMaxDepth);
  if (!parsed) return std::nullopt;
  const auto* array = parsed->if_array();
  if (!array || array->size() != 3) return std::nullopt;
  if (!json::numberEquals((*array)[0], 1)) return std::nullopt;
  const auto* document = (*array)[1].if_string();
  if (!document || !(*array)[2].is_string()) return std::nullopt;
  // This counts decoded bytes, while one such byte can take three characters or more in the link.
  if (document->empty() || document->size() > kMaxDocumentIdBytes) return std::nullopt;
  return std::string(document->data(), document->size());
}

std::vector<std::string> entrySchemes(std::string_view desktopEntry) {
  constexpr std::string_view kHandler = "x-scheme-handler/";
  std::vector<std::string> schemes;
  bool inEntry = false;
  while (!desktopEntry.empty()) {
    auto end = desktopEntry.find('\n');
    std::string_view line = desktopEntry.substr(0, end);
    // On a last line without a newline, npos + 1 would wrap to 0 and the loop would never end, so
    // the whole rest is removed instead.
    desktopEntry.remove_prefix(end == std::string_view::npos ? desktopEntry.size() : end + 1);
    line = trimmed(line);
    if (line.starts_with('[')) {
      inEntry = line == "[Desktop Entry]";
      continue;
    }
    if (!inEntry || line.starts_with('#')) continue;
    auto equals = line.find('=');
    // The key must match exactly, so a variant such as MimeType[de] is passed over.
    if (equals == std::string_view::npos || trimmed(line.substr(0, equals)) != "MimeType") continue;
    // A later MimeType key replaces an earlier one.
    schemes.clear();
    std::string_view types = trimmed(line.substr(equals + 1));
    while (!types.empty()) {
      auto semicolon = types.find(';');
      std::string_view type = trimmed(types.substr(0, semicolon));
      types.remove_prefix(semicolon == std::string_view::npos ? types.size() : semicolon + 1);
      // A bare prefix with no scheme after it is dropped. From "text/plain;x-scheme-handler/abc;"
      // only "abc" is kept, and the closing semicolon adds no entry.
      if (type.starts_with(kHandler) && type.size() > kHandler.size()) schemes.emplace_back(type.substr(kHandler.size()));
    }
  }
  return schemes;
}

}  // namespace zorla::VersionLink
