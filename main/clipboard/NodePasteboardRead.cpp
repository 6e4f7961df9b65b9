// Reading the first item of a pasteboard for a paste.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <span>
#include <utility>

#include "main/clipboard/NodePasteboard.h"
#include "main/clipboard/RtfText.h"
#include "main/clipboard/DroppedFiles.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Utf8.h"
#include "projectmodel/render/ImageProbe.h"

namespace zorla::NodePasteboard {

namespace {

// Order matters: wantedTypes() and readItem() both take the first of these that the item offers,
// so the one preferred type that gets fetched is also the one that gets read. An item with
// image/png and text/plain pastes as an image. HTML is absent because it counts only when
// figHTML() accepts it.
constexpr std::array<std::string_view, 12> kPreference = {
    nodes, svg, png, tiff, jpeg, heic, webp, gif, string, plainText, rtf[0], rtf[1]};

json::Object result(std::string_view kind) { return json::Object{{"kind", kind}}; }
json::Object result(std::string_view kind, std::string data) {
  return json::Object{{"kind", kind}, {"data", std::move(data)}};
}

// Layers or SVG outrank copied files and HTML. wantedTypes() applies the same test to the offered
// names, and the two must agree, or readItem() would look for bytes that were not requested.
bool offersLayersOrSvg(const PasteboardFirstItem& item) { return item.offers(nodes) || item.offers(svg); }

bool isRaster(std::string_view type) { return std::find(rasters.begin(), rasters.end(), type) != rasters.end(); }
bool isRtf(std::string_view type) { return std::find(rtf.begin(), rtf.end(), type) != rtf.end(); }

// The URIs of a text/uri-list (lines, "#" comments) or of GNOME's
// copied-files list (a "copy" or "cut" line, then URIs); at most `most`.
std::vector<std::string> uris(std::string_view text, bool skipVerb, std::size_t most) {
  std::vector<std::string> found;
  bool first = true;
  while (!text.empty() && found.size() < most) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (std::exchange(first, false) && skipVerb) continue;
    if (line.empty() || line.front() == '#') continue;
    found.emplace_back(line);
  }
  return found;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string lowerExtension(const std::string& path) {
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  // A dot in a directory name or at the start of the file name begins no extension: "/a.b/c" and
  // "/home/.svg" both give empty text. With no slash, npos + 1 wraps to 0, so a bare ".svg" is
  // caught as well.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return {};
  std::string ext = path.substr(dot + 1);
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

std::optional<std::string> filePath(std::string_view uri) {
  if (uri.size() < 5 || !equalsIgnoringCase(uri.substr(0, 5), "file:")) return std::nullopt;
  std::string_view rest = uri.substr(5);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const auto host = rest.substr(0, slash);
    if (!host.empty() && !equalsIgnoringCase(host, "localhost")) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  // Query and fragment go before decoding, so an escaped mark stays part of the name: "/a%23b?x"
  // becomes "/a#b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    char c = rest[i];
    if (c == '%') {
      if (i + 2 >= rest.size()) return std::nullopt;
      const int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Tested after decoding so that "%00" is refused too; a C-style file call would end the path
    // there and open another file.
    if (c == '\0') return std::nullopt;
    path.push_back(c);
  }
  return path;
}

std::vector<std::string> wantedTypes(const std::vector<std::string>& offered) {
  const auto offers = [&](std::string_view type) {
    return std::find(offered.begin(), offered.end(), type) != offered.end();
  };
  std::vector<std::string> wanted;
  // Files and HTML are fetched besides the preferred type, since readItem() tries them first and
  // falls back to that type when neither fits. An offer of text/uri-list, image/png and text/plain
  // requests the first two.
  if (!offers(nodes) && !offers(svg)) {
    for (auto type : {uriList, copiedFiles, html}) {
      if (offers(type)) wanted.emplace_back(type);
    }
  }
  for (auto type : kPreference) {
    if (offers(type)) {
      wanted.emplace_back(type);
      break;
    }
  }
  return wanted;
}

std::optional<Result<json::Object>> copiedFile(const PasteboardFirstItem& item) {
  // One more than a paste takes, so that too many files are told apart.
  const std::size_t most = DroppedFiles::kMaxFiles + 1;
  std::vector<std::string> named;
  if (const auto* list = item.bytes(uriList)) named = uris(*list, false, most);
  // The GNOME list is read only when the URI list is missing or yields nothing, so files named in
  // both are not counted twice.
  if (named.empty()) {
    if (const auto* list = item.bytes(copiedFiles)) named = uris(*list, true, most);
  }
  std::vector<std::filesystem::path> local;
  for (const auto& uri : named) {
    // URIs that are not local files drop out here, so one file beside a web link still pastes as a
    // single file.
    if (auto path = filePath(uri)) local.emplace_back(std::move(*path));
  }
  if (local.empty()) return std::nullopt;
  // Several files paste as the same files dropped on the window would.
  if (local.size() > 1) {
    auto payload = DroppedFiles::payload(local, 0, 0);
    return Result<json::Object>(json::Object{{"kind", "files"}, {"files", std::move(payload["files"])}});
  }
  const auto& path = local.front().string();
  // A file that cannot be used pastes nothing rather than failing the paste.
  auto bytes = ProjectFileSafety::readBounded(path);
  if (!bytes || bytes->size() > limit) return Result<json::Object>(result("empty"));
  // SVG is told by its extension and pasted as text; for other files the bytes, not the name,
  // decide the image format.
  if (lowerExtension(path) == "svg") {
    if (!utf8::isValid(*bytes)) return Result<json::Object>(result("empty"));
    return Result<json::Object>(result("svg", std::move(*bytes)));
  }
  const auto format =
      ImageProbe::format({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
  if (!format) return Result<json::Object>(result("empty"));
  auto image = raster(*bytes, ImageProbe::mimeType(*format));
  if (!image) return Result<json::Object>(image.error());
  return Result<json::Object>(result("image", std::move(*image)));
}

std::optional<std::string> figHTML(const PasteboardFirstItem& item) {
  if (offersLayersOrSvg(item)) return std::nullopt;
  const auto* bytes = item.bytes(html);
  if (!bytes || bytes->size() > limit || !utf8::isValid(*bytes)) return std::nullopt;
  // Without the marker this is ordinary HTML, and none lets readItem() go on to the item's image
  // or text.
  if (bytes->find(figMarker) == std::string::npos) return std::nullopt;
  return *bytes;
}

Result<json::Object> readItem(const PasteboardFirstItem& item) {
  if (item.empty()) return result("empty");
  // Files go before the preference list, or plain text offered along with them would be pasted
  // instead.
  if (!offersLayersOrSvg(item)) {
    if (auto file = copiedFile(item)) return std::move(*file);
  }
  if (auto fig = figHTML(item)) return result("fig", std::move(*fig));
  const auto chosen = std::find_if(kPreference.begin(), kPreference.end(),
                                   [&](std::string_view type) { return item.offers(type); });
  if (chosen == kPreference.end()) return result("empty");
  const auto type = *chosen;
  const auto* bytes = item.bytes(type);
  if (isRaster(type)) {
    if (!bytes) return unreadableImage();
    auto image = raster(*bytes, type);
    if (!image) return image.error();
    return result("image", std::move(*image));
  }
  // Rasters have returned by now, so this covers the text types: bytes that never came or exceed
  // the limit fail the paste. The UTF-8 test waits until after RTF, which does its own decoding.
  if (!bytes || bytes->size() > limit) return error(invalidContent);
  if (isRtf(type)) {
    auto text = RtfText::plainText(*bytes);
    if (!text) return text.error();
    return result("text", std::move(*text));
  }
  if (!utf8::isValid(*bytes)) return error(invalidContent);
  if (type == nodes) {
    if (auto valid = validateNodes(*bytes); !valid) return valid.error();
    return result("nodes", *bytes);
  }
  return result(type == svg ? "svg" : "text", *bytes);
}

void read(Pasteboard& board, std::function<void(Result<json::Object>)> done) {
  // The types are listed now but the bytes come through the callback, which owns done and so does
  // not depend on this call's arguments.
  board.readFirstItem(wantedTypes(board.types()), limit,
                      [done = std::move(done)](PasteboardFirstItem item) { done(readItem(item)); });
}

}  // namespace zorla::NodePasteboard
