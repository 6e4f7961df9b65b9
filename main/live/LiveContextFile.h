#pragma once
// The live-context sidecar: a private JSON file beside a saved project that
// tells local tools what its window shows (document, page, selection,
// viewport, artwork, a screenshot). Only this application writes it and
// nothing here reads it back. Stateless; any thread.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/ports/WebImage.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla::LiveContextFile {

inline constexpr std::string_view suffix = ".tessaron-live.json";
// Largest sidecar, in bytes of its JSON text.
inline constexpr std::size_t limit = 24'000'000;
// Largest screenshot, in PNG bytes before Base64.
inline constexpr std::size_t imageLimit = 11'000'000;
// Widest screenshot, in pixels.
inline constexpr int screenshotWidth = 1600;
inline constexpr std::string_view format = "zorla-live-context";
inline constexpr const char* oversizeDomain = "Live editor context exceeds its size limit.";

// The project's path with `suffix` appended.
std::filesystem::path url(const std::filesystem::path& project);

// Makes `content` the whole content of `to`: through a fresh 0600 temporary
// file beside it, renamed over whatever entry stands at `to` (a link there is
// replaced, never followed). Not synced: the file is rewritten every second
// while sharing is on. Fails with oversizeDomain (code 1) past `limit`, or
// with the system error; the file at `to` is then untouched.
Result<void> write(std::string_view content, const std::filesystem::path& to);

// Unlinks the sidecar of `project` (a link there is removed, never followed);
// a missing file or any other failure is ignored.
void remove(const std::filesystem::path& project);

// The screenshot record {"mime", "width", "height", "data"}: the image scaled
// to at most screenshotWidth wide, as Base64 PNG; none when it cannot be
// encoded within imageLimit.
std::optional<json::Object> png(const WebImage& image);

// The page's snapshot, checked whole: its key, and the sidecar record's
// first eleven members. None for any fault, a wrong document id included.
struct Snapshot {
  std::string key;
  json::Object record;
};
std::optional<Snapshot> snapshot(const json::Object& answer, std::string_view documentId);

}  // namespace zorla::LiveContextFile
