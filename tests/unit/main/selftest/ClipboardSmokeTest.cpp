// The clipboard run's start over fakes: the component fixture opened in a
// played page, its copy and refused cut through the real bridge and private
// board, the watchdog, and the raster fixture the other runs share.
#include <gtest/gtest.h>

#include <functional>

#include "main/clipboard/NodePasteboard.h"
#include "main/selftest/clipboard/ClipboardSmoke.h"
#include "projectmodel/render/ImageProbe.h"
#include "tests/unit/main/selftest/ClipboardPage.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using testing::ClipboardPage;
using testing::SmokeRunFixture;

// In the order the run records them, up to the point where the destination window is made. The
// tests below rely on that order, by index and by count.
const std::vector<std::string> kRunnerChecks = {
    "source synthetic document opened",
    "native Copy includes component dependencies",
    "native Copy publishes SVG and text fallbacks",
    "referenced-main Cut preserves source and pasteboard before write",
};

// The base is built first, so the fixture and the driver already exist when the clipboard page
// hooks itself into them.
struct ClipboardRun : SmokeRunFixture {
  ClipboardRun() : SmokeRunFixture({"zorla", "--clipboard-smoke-test"}) {}
  ClipboardPage clipboard{f, pages};
};

TEST(ClipboardSmokeTest, runThatStopsMidwayEndsAtTheFortySecondWatchdog) {
  ClipboardRun run;
  // Only the destination window hangs, so all the source window's checks still pass and the
  // watchdog is what ends the run.
  run.clipboard.faults.laterWindowsHang = true;
  run.launch();
  // 39 seconds stops just short of the limit, and 2 more reach 41, just past it. Both are fake
  // time, so the test does not wait.
  run.pages.run(std::chrono::seconds(39));
  EXPECT_EQ(run.f.app.errors, "") << "still within the watchdog";
  EXPECT_EQ(run.f.run->hooks().smokeChecks, kRunnerChecks);
  EXPECT_EQ(run.f.studio->documents().size(), 2u) << "the destination window was made";
  run.pages.run(std::chrono::seconds(2));
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: Clipboard acceptance timeout\n");
  EXPECT_EQ(run.f.app.output, "");
  EXPECT_EQ(run.scratch("zorla-clipboard-smoke-").size(), 1u) << "a failed run cleans nothing up";
}

TEST(ClipboardSmokeTest, copyWithoutTheMainItsInstanceUsesFailsTheDependencyCheck) {
  ClipboardRun run;
  run.clipboard.faults.copyWithoutComponents = true;
  run.launch();
  // With no limit given the driver allows 120 fake seconds, but it stops as soon as the process
  // has an exit status.
  run.pages.run();
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: native Copy includes component dependencies\n");
  EXPECT_EQ(run.f.run->hooks().smokeChecks, std::vector<std::string>{kRunnerChecks[0]});
}

TEST(ClipboardSmokeTest, refusedCutThatTouchesBoardOrDocumentFailsItsCheck) {
  struct Case {
    const char* name;
    std::function<void(ClipboardPage::Faults&)> fault;
  };
  const Case cases[] = {
      {"the cut moves the change count", [](auto& f) { f.refusedCutWrites = true; }},
      {"the cut edits the document", [](auto& f) { f.refusedCutEdits = true; }},
  };
  // Either fault must fail the same check. The three checks before it are recorded and the failing
  // one is not, hence a size of 3.
  for (const auto& c : cases) {
    ClipboardRun run;
    c.fault(run.clipboard.faults);
    run.launch();
    run.pages.run();
    EXPECT_EQ(run.f.app.errors,
              "Native smoke failed: referenced-main Cut preserves source and pasteboard before write\n")
        << c.name;
    EXPECT_EQ(run.f.run->hooks().smokeChecks.size(), 3u) << c.name;
    EXPECT_EQ(run.f.studio->documents().size(), 1u) << c.name << ": no destination window";
  }
}

TEST(ClipboardSmokeTest, rasterFixtureTakesItsTypeAndOrientation) {
  using Format = ImageProbe::Format;
  struct Case {
    bool rotated;
    std::optional<std::string_view> type;
    Format format;
    int orientation;
  };
  // With no type given, the rotated fixture is a TIFF with orientation 6 and the upright one a
  // PNG. In the fourth case an explicit PNG keeps orientation 1 although rotation was asked for.
  const Case cases[] = {
      {false, std::nullopt, Format::png, 1},
      {true, std::nullopt, Format::tiff, 6},
      {false, NodePasteboard::tiff, Format::tiff, 1},
      {true, NodePasteboard::png, Format::png, 1},
      {false, NodePasteboard::jpeg, Format::jpeg, 1},
  };
  for (const auto& c : cases) {
    auto bytes = SelfTestRun::clipboardRasterFixture(c.rotated, c.type);
    ASSERT_TRUE(bytes) << c.type.value_or("default");
    auto data = std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    auto header = ImageProbe::probe(data);
    ASSERT_TRUE(header) << c.type.value_or("default");
    EXPECT_EQ(header->format, c.format);
    EXPECT_EQ(header->orientation, c.orientation);
    // The header gives the stored size, 3 by 2 even when rotated. Orientation 6 is a quarter turn,
    // so the upright decode further down is 2 wide.
    EXPECT_EQ(std::pair(header->width, header->height), std::pair(std::uint64_t(3), std::uint64_t(2)));
    // The colour survives: alpha half, premultiplied red at 204 × 128 / 255.
    auto upright = ImageProbe::decodeUpright(data);
    ASSERT_TRUE(upright);
    cairo_surface_t* s = upright->get();
    // Cairo requires a flush before the pixels are read directly.
    cairo_surface_flush(s);
    std::uint32_t pixel = 0;
    // Copies the top-left pixel as one native-endian word, with alpha in the top byte and red in
    // the next.
    std::memcpy(&pixel, cairo_image_surface_get_data(s), 4);
    // JPEG has no alpha, so its red stays at 204 instead of being scaled to 102. The tolerance of
    // 3 leaves room for lossy encoding.
    bool opaque = c.format == Format::jpeg;
    EXPECT_NEAR(double(pixel >> 24), opaque ? 255 : 128, 1);
    EXPECT_NEAR(double((pixel >> 16) & 255), opaque ? 204 : 102, 3);
    EXPECT_EQ(cairo_image_surface_get_width(s), c.orientation == 6 ? 2 : 3);
  }
  // HEIC is empty bytes where this build cannot encode it, else real HEIC.
  auto heic = SelfTestRun::clipboardRasterFixture(false, NodePasteboard::heic);
  ASSERT_TRUE(heic);
  if (!heic->empty()) {
    auto format = ImageProbe::format(std::span(reinterpret_cast<const std::uint8_t*>(heic->data()), heic->size()));
    EXPECT_EQ(format, Format::heic);
  }
}

TEST(ClipboardSmokeTest, fileManagerItemNamesTheFileThePasteReadsBack) {
  testing::StudioFixture f({"zorla", "--clipboard-smoke-test"});
  // The spaces, percent, hash, question mark and non-ASCII letters must be escaped in a URI, so a
  // path written in raw would not come back the same.
  for (const char* path : {"/tmp/zorla-clipboard-smoke-1/Copied.png", "/tmp/a b/100%#?.png", "/tmp/\u65e5\u672c/\u0219.svg"}) {
    auto item = ClipboardSmoke::finderFile(*f.run, path);
    ASSERT_TRUE(item) << path;
    std::vector<std::string> types;
    for (const auto& entry : *item) types.push_back(entry.type);
    EXPECT_EQ(types, (std::vector<std::string>{"x-special/gnome-copied-files", "text/uri-list", "image/tiff",
                                               "text/plain;charset=utf-8"}));
    const auto& copied = (*item)[0].bytes;
    // Stops here on a mismatch because the lines below skip the five characters of "copy" and its
    // newline to reach the URI.
    ASSERT_TRUE(copied.starts_with("copy\nfile:///")) << copied;
    EXPECT_EQ(NodePasteboard::filePath(copied.substr(5)), std::optional<std::string>(path));
    // The URI list carries the same URI, ended by the CRLF that its format uses.
    EXPECT_EQ((*item)[1].bytes, copied.substr(5) + "\r\n");
    EXPECT_EQ((*item)[3].bytes, std::filesystem::path(path).filename().string()) << "the name, standing for Finder's";
  }
}

}  // namespace
}  // namespace zorla
