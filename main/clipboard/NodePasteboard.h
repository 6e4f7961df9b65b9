#pragma once
// The page's clipboard: what a copy may put on a pasteboard and what a paste
// reads back. A copy is checked whole before the pasteboard is touched, and
// then replaces its content with exactly one item: the layers (our envelope,
// an SVG rendering and plain text) or one clean PNG. A paste looks at the
// first item only and answers one record, {"kind", "data"} (or, for
// several copied files, {"kind", "files"}).
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/Pasteboard.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla::NodePasteboard {

// Types, as MIME types on the desktop clipboard. Our own type needs a "/":
// GDK on X11 advertises other names but neither lists nor transfers them
// between programs.
inline constexpr std::string_view nodes = "application/com.dravenholt.zorla.nodes-json";
inline constexpr std::string_view svg = "image/svg+xml";
inline constexpr std::string_view png = "image/png";
inline constexpr std::string_view tiff = "image/tiff";
inline constexpr std::string_view jpeg = "image/jpeg";
inline constexpr std::string_view heic = "image/heic";
inline constexpr std::string_view webp = "image/webp";
inline constexpr std::string_view gif = "image/gif";
// In reading preference.
inline constexpr std::array<std::string_view, 6> rasters = {png, tiff, jpeg, heic, webp, gif};
// GDK names X11's UTF8_STRING so; a bare text/plain is read as UTF-8 too.
inline constexpr std::string_view string = "text/plain;charset=utf-8";
inline constexpr std::string_view plainText = "text/plain";
inline constexpr std::array<std::string_view, 2> rtf = {"text/rtf", "application/rtf"};
inline constexpr std::string_view html = "text/html";
inline constexpr std::string_view uriList = "text/uri-list";
inline constexpr std::string_view copiedFiles = "x-special/gnome-copied-files";

inline constexpr std::size_t limit = 20'000'000;
inline constexpr std::uint64_t rasterPixelLimit = 16'000'000;
inline constexpr std::uint64_t rasterSideLimit = 8192;
// A PNG this large or larger would give a data URL over `limit`.
inline constexpr std::size_t rasterPngLimit = 14'999'001;
inline constexpr std::size_t nodeLimit = 20'000;
inline constexpr std::size_t pageLimit = 1000;
inline constexpr std::string_view pngDataUrlPrefix = "data:image/png;base64,";
// The Base64 form of the first bytes of a .fig file, as design tools put it in HTML.
inline constexpr std::string_view figMarker = "ZmlnLWtpd2";

enum Code {
  invalidEnvelope = 1,
  invalidLayers = 2,
  tooManyLayers = 3,
  unsupportedRepresentations = 4,
  representationsTooLarge = 5,
  unpreparedData = 6,
  invalidContent = 7,
  invalidImage = 8,
  normalizedTooLarge = 9,
  invalidPng = 10,
  pngTooLarge = 11,
  unpreparedPng = 12,
};
Error error(Code code);
// Code 8 as a read reports it when an image type's bytes never arrived.
Error unreadableImage();

// Checks the payload, then replaces the board's content with one item. true
// when the board took it; on any failure the board keeps what it held.
Result<bool> write(const json::Object& payload, Pasteboard& board);

// Our clipboard envelope: codes 1 to 3, or the JSON reader's own error.
Result<void> validateNodes(std::string_view bytes);

// Image bytes offered as `declaredType`, as a PNG data URL: upright, every
// pixel kept, no metadata. Codes 8 and 9.
Result<std::string> raster(std::string_view bytes, std::string_view declaredType);

// What a paste finds on the board; `done` runs on the main queue.
void read(Pasteboard& board, std::function<void(Result<json::Object>)> done);

// The steps of read() over a first item already fetched.
// The types read() fetches for a first item offering `offered`.
std::vector<std::string> wantedTypes(const std::vector<std::string>& offered);
Result<json::Object> readItem(const PasteboardFirstItem& item);
// A file copied in a file manager: its SVG text or its image, never its
// name. none when the item names no local file; "empty" when the file
// cannot be used. Several files come as {"kind": "files", "files"}, each
// described as a drop of them describes it (DroppedFiles::payload).
std::optional<Result<json::Object>> copiedFile(const PasteboardFirstItem& item);
// HTML that carries a design tool's .fig selection.
std::optional<std::string> figHTML(const PasteboardFirstItem& item);

// The local path of a file: URI (empty or "localhost" host), percent-decoded;
// none for anything else.
std::optional<std::string> filePath(std::string_view uri);

}  // namespace zorla::NodePasteboard
