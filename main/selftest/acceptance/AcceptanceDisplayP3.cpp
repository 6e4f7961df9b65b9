// The Display P3 group: a project declared in Display P3 keeps its wide
// colour on the canvas (a P3 fill the web view colour-manages to the sRGB
// display) and in its PNG export (tagged Display P3, P3 values stored as is).
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeColor.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/displayP3CanvasReport.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// The first three labels belong to checks that run in this order: the computed fill on the canvas,
// the profile of the exported file, then the numbers in its pixels. The two on the export are
// reached once the canvas pixels have matched.
constexpr std::string_view kFillLabel = "WebKit computes the canvas fill as a Display P3 color";
constexpr std::string_view kTaggedLabel = "exported PNG is tagged Display P3 as ImageIO reads it";
constexpr std::string_view kStoredLabel = "exported PNG keeps the Display P3 coordinates in its pixels";
// Follows from the layer name "P3 card", which acceptDisplayP3 gives to the card it recolours;
// change one and the wait for the saved file needs the other changed too.
constexpr std::string_view kExportName = "P3 card.png";
// 51, 204, 26 of 255: the test colour as the project stores it ("#33cc1a").
constexpr std::array<double, 3> kTestColour = {0.2, 0.8, 26.0 / 255.0};
const std::vector<int> kStored = {51, 204, 26};

// The script has to answer with an object holding numbers "x" and "y", the centre of the card in
// the view, and a string "fill"; acceptDisplayP3 reads these three members.
constexpr std::string_view kCanvasReport = selftestScripts::displayP3CanvasReport;

// Starts from an empty selection, so that the click on the layer row leaves the card as what gets
// exported. The pause of 120 ms lets the page react to the click before the script answers and the
// export button is pressed.
constexpr std::string_view kSelectCard =
    "await window.__studioCommand('deselect');"
    "const row=document.querySelector('[data-layer-id=\"accept-rect\"]');if(!row)throw new Error('No layer row');"
    "row.click();await new Promise(z=>setTimeout(z,120));return true;";

// Formats a colour for a check's label: {51, 204, 26} becomes "[51, 204, 26]", and an empty list
// becomes "[]".
std::string listed(const std::vector<int>& rgb) {
  std::string out = "[";
  for (std::size_t i = 0; i < rgb.size(); ++i) out += (i ? ", " : "") + std::to_string(rgb[i]);
  return out + "]";
}

// The unpremultiplied red, green and blue of a pixel of the view's picture.
std::optional<std::vector<int>> pixelAt(const WebImage& image, int x, int y) {
  // Negative coordinates must be turned away before the casts below, which would make huge
  // unsigned indexes of them.
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return std::nullopt;
  auto index = static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x);
  // Width and height are not taken as proof of the buffer's length; a picture with fewer pixels
  // than they promise gives none.
  if (index >= image.pixels.size()) return std::nullopt;
  std::uint32_t p = image.pixels[index];
  // The packed pixel holds alpha in its top byte, then red, green and blue downwards.
  int alpha = static_cast<int>(p >> 24);
  std::vector<int> rgb{static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                       static_cast<int>(p & 0xff)};
  // A fully transparent pixel has no colour to recover, and the division below would be by zero.
  if (alpha == 0) return std::vector<int>{0, 0, 0};
  // Undoes the premultiplication: a stored 64 under alpha 128 is 64 * 255 / 128 = 127.5, rounded
  // to 128. The cap at 255 catches a channel that is larger than its alpha.
  for (auto& c : rgb) c = std::min(255, static_cast<int>(std::lround(c * 255.0 / alpha)));
  return rgb;
}

// Exports the selected layer, waits for the file in `folder`, then checks the decoded bytes. The
// card must already be selected, and `done` is handed to the closing of the export dialog, so a
// failed check leaves the group unfinished.
void exportedPng(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                 std::function<void()> done) {
  studio.clickExport(*window, "png", resume(studio, window, [folder, done](SelfTestRun& s, const WindowPtr& w) {
    s.saved(folder, std::string(kExportName), 30,
            [next = resumeWith<std::string>(s, w, [done](SelfTestRun& s2, const WindowPtr& w2, std::string bytes) {
               auto image = SelfTestRun::decoded(bytes);
               if (!image) return s2.smokeFail("P3 PNG decode");
               // The profile comes first because the pixel numbers mean a Display P3 colour only
               // under that tag.
               if (!s2.check(smokeProfileDescribes(kSmokeDisplayP3, image->iccProfile), kTaggedLabel)) return;
               auto pixel = s2.sample(*image, image->width / 2, image->height / 2);
               if (!pixel) return;
               // Compared with the stored numbers, not with the converted ones used for the
               // canvas. Had the export converted to sRGB, red would have fallen below zero and
               // been clipped to 0, far outside the tolerance of 3 around 51.
               if (!s2.check(SelfTestRun::close({(*pixel)[0], (*pixel)[1], (*pixel)[2]}, kStored, 3), kStoredLabel)) return;
               s2.closeDialog(*w2, done);
             })](std::filesystem::path, std::string bytes) { next(std::move(bytes)); });
  }));
}

}  // namespace

// Runs as a chain of callbacks: load the project, ask the page for the card's centre and fill,
// take a picture of the view, compare one pixel, select the card and export it. A step that fails
// reports and returns, and nothing after it runs.
void SelfTestRun::acceptDisplayP3(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                             std::function<void()> done) {
  // Set before the export is clicked, and the same folder is later searched for the saved file.
  hooks_.smokeSaveDirectory = folder;
  // Worked out before anything is loaded, so a failed conversion ends the group without touching
  // the window.
  auto expectedColour = smokeOnSrgbDisplay(kSmokeDisplayP3, kTestColour);
  if (!expectedColour) return smokeFail("P3 expected conversion");
  std::vector<int> expected(expectedColour->begin(), expectedColour->end());
  auto fixture = acceptanceDocument("accept-p3", "Wide", json::Object{{"colorProfile", "display-p3"}}, {},
                                    [](json::Array& nodes) {
                                      // The card is the second node of the fixture; at() throws if
                                      // the fixture ever has fewer than two.
                                      auto& card = nodes.at(1).as_object();
                                      card["fill"] = "#33cc1a";
                                      card["name"] = "P3 card";
                                    });
  loadDocument(*window, std::move(fixture), resume(*this, window, [folder, expected, done](SelfTestRun& s,
                                                                                             const WindowPtr& w) {
    s.page(*w, std::string(kCanvasReport), resumeWith<std::optional<json::Value>>(s, w, [folder, expected, done](
        SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> reply) {
      // A missing reply, one that is not an object, and one without both numbers all end in the
      // same failure. Once x is set, `report` cannot be null, which the read of "fill" below
      // relies on.
      const json::Object* report = reply && reply->is_object() ? &reply->get_object() : nullptr;
      auto x = report ? json::numberMember(*report, "x") : std::nullopt;
      auto y = report ? json::numberMember(*report, "y") : std::nullopt;
      if (!x || !y) return s2.smokeFail("P3 canvas layer");
      auto fill = json::stringMember(*report, "fill");
      // Tests the prefix alone; the components that follow it are judged through the pixels
      // instead.
      if (!s2.check(fill && fill->starts_with("color(display-p3"), kFillLabel)) return;
      // The 4 by 4 point square around the centre, read at its middle pixel
      // (the test display's scale is 1).
      int column = static_cast<int>(std::floor(*x - 2)) + 2;
      // A centre at y = 100.7 gives floor(98.7) + 2 = 100, the pixel row that contains it.
      int row = static_cast<int>(std::floor(*y - 2)) + 2;
      w2->web().snapshot(resumeWith<std::optional<WebImage>>(s2, w2, [folder, expected, done, column, row](
          SelfTestRun& s3, const WindowPtr& w3, std::optional<WebImage> image) {
        if (!image || image->width <= 0 || image->height <= 0) return s3.smokeFail("P3 snapshot");
        // A point outside the picture counts as black, so it shows up as a colour mismatch whose
        // label prints [0, 0, 0].
        auto actual = pixelAt(*image, column, row).value_or(std::vector<int>{0, 0, 0});
        std::string label = "actual WKWebView pixels of a P3 fill are color managed to the display (" +
                            listed(actual) + " expected " + listed(expected) + ")";
        if (!s3.check(SelfTestRun::close(actual, expected, 5), label)) return;
        // The picture is taken before this selection, so no selection outline can get into the
        // measured pixel. The script's reply is not looked at.
        s3.page(*w3, std::string(kSelectCard),
                [next = resume(s3, w3, [folder, done](SelfTestRun& s4, const WindowPtr& w4) {
                  exportedPng(s4, w4, folder, done);
                })](std::optional<json::Value>) { next(); });
      }));
    }));
  }));
}

}  // namespace zorla
