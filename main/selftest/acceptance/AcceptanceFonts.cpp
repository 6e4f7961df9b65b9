// The exported font group: a PNG exported from the page draws its text in
// the web font the project names, not a fallback: the inked width of the
// image matches the width the page measures for that font.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/fontsMeasure.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

constexpr std::string_view kScriptFile = "Script.png";
constexpr int kInkAlpha = 129;
constexpr double kInkTolerance = 0.12;
constexpr double kFallbackGap = 0.15;

constexpr std::string_view kMeasure = selftestScripts::fontsMeasure;

// Right minus left plus one over the columns whose alpha reaches the
// threshold; negative when nothing is inked.
long long inkWidth(const SmokeImage& image) {
  long long left = image.width;
  long long right = 0;
  for (int row = 0; row < image.height; ++row) {
    std::size_t base = static_cast<std::size_t>(row) * image.bytesPerRow;
    for (int column = 0; column < image.width; ++column) {
      std::size_t alpha = base + static_cast<std::size_t>(column) * (image.bitsPerPixel / 8) + 3;
      if (image.pixels[alpha] < kInkAlpha) continue;
      left = std::min<long long>(left, column);
      right = std::max<long long>(right, column);
    }
  }
  return right - left + 1;
}

std::string whole(double value) { return std::to_string(static_cast<long long>(std::trunc(value))); }

using namespace smokeflow;

// The saved PNG's ink against the widths the page measured.
void checkInk(SelfTestRun& studio, const WindowPtr& window, std::string bytes, double script, double fallback,
              std::function<void()> done) {
  auto image = SelfTestRun::decoded(bytes);
  // The alpha byte is read per pixel: only 8-bit RGBA has one.
  if (!image || image->bitDepth != 8 || image->channels != 4) return studio.smokeFail("font PNG");
  auto ink = inkWidth(*image);
  bool embedded = std::abs(static_cast<double>(ink) - script) < kInkTolerance * script &&
                  std::abs(script - fallback) > kFallbackGap * script;
  std::string label = "exported PNG text uses the embedded font in WebKit, not a fallback (" + std::to_string(ink) +
                      " px ink, " + whole(script) + " px expected, " + whole(fallback) + " px fallback)";
  if (!studio.check(embedded, label)) return;
  studio.closeDialog(*window, std::move(done));
}

// Exports the selected text as PNG and checks what was saved.
void exportScript(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                  std::optional<json::Value> widths, std::function<void()> done) {
  // Exactly two numbers: the script face's width and the fallback's.
  const auto* list = widths && widths->is_array() ? &widths->get_array() : nullptr;
  if (!list || list->size() != 2 || !json::number((*list)[0]) || !json::number((*list)[1])) {
    return studio.smokeFail("font widths");
  }
  double script = *json::number((*list)[0]);
  double fallback = *json::number((*list)[1]);
  auto check = resumeWith<std::string>(studio, window, [script, fallback, done = std::move(done)](
                                                           SelfTestRun& s, const WindowPtr& w, std::string bytes) {
    checkInk(s, w, std::move(bytes), script, fallback, done);
  });
  studio.clickExport(*window, "png", [weak = studio.weak_from_this(), folder, check = std::move(check)] {
    if (auto self = weak.lock()) {
      self->saved(folder, std::string(kScriptFile), 30,
                  [check](std::filesystem::path, std::string bytes) { check(std::move(bytes)); });
    }
  });
}

}  // namespace

void SelfTestRun::acceptExportedFont(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                                std::function<void()> done) {
  hooks_.smokeSaveDirectory = folder;
  auto project = acceptanceDocument("accept-font", "Fonts", {}, {}, [](json::Array& nodes) {
    json::Object text = nodes.at(2).as_object();
    text["parentId"] = nullptr;
    text["name"] = "Script";
    text["x"] = 40;
    text["y"] = 40;
    text["width"] = 900;
    text["height"] = 120;
    text["fontFamily"] = "Caveat";
    text["fontSize"] = 72;
    text["text"] = "Hamburgefonstiv";
    text["fill"] = "#000000";
    nodes = json::Array{std::move(text)};
  });
  loadDocument(*window, std::move(project),
               resume(*this, window, [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 evaluate(s, w, std::string(SelfTestRun::domHelpers) + std::string(kMeasure),
                          [folder, done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> widths) {
                            exportScript(s2, w2, folder, std::move(widths), done);
                          });
               }));
}

}  // namespace zorla
