#pragma once
// The clipboard run: a source window with a component fixture, a destination
// window, and six groups of checks that copy, cut and paste through the
// private board of self-test runs, one step starting the next.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla::ClipboardSmoke {

inline constexpr std::string_view kScratchPrefix = "zorla-clipboard-smoke-";
inline constexpr double kWatchdogSeconds = 40;
inline constexpr std::string_view kTimeout = "Clipboard acceptance timeout";
inline constexpr std::string_view kRasterFailure = "raster fixture";
// An SVG of one 60 by 40 rectangle, as another program offers it.
inline constexpr std::string_view kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='40'><rect width='60' height='40'/></svg>";
static_assert(kSvg.size() == 99);

inline constexpr std::string_view kSelectAll = "window.__studioCommand('select-all');return true;";
inline constexpr std::string_view kUndo = "window.__studioCommand('undo');return true;";
inline constexpr std::string_view kSave = "return await window.__studioSave();";
inline constexpr std::string_view kCancelSvgImport =
    "[...document.querySelectorAll('button')].find(b=>b.textContent==='Cancel SVG import').click();return true;";
inline constexpr std::string_view kImportReview =
    "document.querySelector('[role=dialog]') && document.body.textContent.includes('Import editable layers')";

// A window's reported revision, or none before it has reported a state. Two
// snapshots match when both are none or both hold the same revision.
using Snapshot = std::optional<std::int64_t>;
Snapshot snapshot(const DocumentWindow& window);

// The page condition "exactly n layer rows".
std::string layerRows(std::int64_t n);
// The page condition "the body shows `text`".
std::string shows(std::string_view text);
// The page script whose value says whether the inspector shows W and H.
std::string sizeShown(std::string_view width, std::string_view height);

// The source project: an instance on "Artwork" whose main is on "Library".
std::string fixture();
// One pasteboard item offering one type.
PasteboardItem only(std::string_view type, std::string bytes);
// What a file manager puts on the clipboard for a copied file: the copy
// order, the URI list, its icon as TIFF and its name.
std::optional<PasteboardItem> finderFile(SelfTestRun& studio, const std::filesystem::path& file);
// A word processor's RTF of the bold 18-point words "Rich only".
std::string richText();
// The layers of every page of a saved project, in order.
Result<std::vector<json::Object>> savedNodes(const std::filesystem::path& file);

// Makes the window key and front and the application active, then runs
// `then` once the window is key.
void present(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& window, std::function<void()> then);

// Runs `then(studio, window, args...)` while both are still there; a window
// gone in the middle of the run ends it.
template <typename F>
auto on(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& window, F then) {
  return smokeflow::guarded(studio.weak_from_this(), window, {"clipboard window closed"}, std::move(then));
}

// The groups, in the order they run; each starts the next.
void destination(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& d, const std::shared_ptr<DocumentWindow>& s);
void external(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& d);
void raster(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& d);
void pngCopy(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& d);
void text(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& d);
void finder(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& d, std::int64_t baseline);
// Closes the windows, empties the board, removes the scratch folder and
// prints the report.
void finish(SelfTestRun& studio);

}  // namespace zorla::ClipboardSmoke
