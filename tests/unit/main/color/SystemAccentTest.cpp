// The desktop's accent colour on its way to the pages, over a fake source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakeAccentSource.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla::testing {
namespace {

constexpr const char* kAccentCall = "return await window.__studioNative('system-accent',value);";

// Joins a studio to a fake accent source. Assigning accent.accent changes the value silently,
// while accent.change also tells the observers; the tests use the difference to separate pushed
// values from those read when a page becomes ready.
class SystemAccentTest : public ::testing::Test {
 protected:
  SystemAccentTest() { f.studio->services().accentSource = &accent; }

  // The accent values sent to a window's page, oldest first.
  std::vector<std::string> sent(DocumentWindow& w) {
    std::vector<std::string> values;
    for (const auto& call : f.webOf(w).calls()) {
      if (call.body != kAccentCall) continue;
      EXPECT_FALSE(call.done) << "accent calls are sent without waiting for an answer";
      const auto* value = call.arguments.if_contains("value");
      // A value that is missing or no string is kept as a marker, so it shows up in a comparison
      // and does not vanish from the list.
      values.push_back(value && value->is_string() ? std::string(value->as_string()) : "(not text)");
    }
    return values;
  }

  StudioFixture f;
  FakeAccentSource accent;
};

TEST_F(SystemAccentTest, theAccentIsSrgbHexTextOrNone) {
  EXPECT_EQ(f.studio->accent().systemAccent(), std::nullopt);
  accent.accent = ScreenColor{ColorSpace::sRGB, 0.2078, 0.5176, 0.8941};
  // The source is read again at each request, so the plain assignment is enough. The channels
  // times 255 round to 53, 132 and 228, or 35, 84 and e4.
  EXPECT_EQ(f.studio->accent().systemAccent(), "#3584e4");
  accent.accent = ScreenColor{ColorSpace::displayP3, 0, 1, 0};
  EXPECT_EQ(f.studio->accent().systemAccent(), "#00ff00");
  f.studio->services().accentSource = nullptr;
  EXPECT_EQ(f.studio->accent().systemAccent(), std::nullopt);
}

TEST_F(SystemAccentTest, changesReachReadyPagesOnlyAndLaterPagesGetTheCurrentValue) {
  accent.accent = ScreenColor{ColorSpace::sRGB, 0, 0, 1};
  f.launch();
  // One observer serves the whole studio, even when more windows open later.
  EXPECT_EQ(accent.observers, 1);
  f.makeReady(f.window(), StudioFixture::state("doc-1"));
  EXPECT_EQ(sent(f.window()), (std::vector<std::string>{"#0000ff"}));

  f.studio->command("new");
  ASSERT_EQ(f.studio->documents().size(), 2u);
  DocumentWindow& loading = f.window(1);
  accent.change(ScreenColor{ColorSpace::sRGB, 1, 0, 0});
  // The ready page gets the new value after its first one; the window still loading gets nothing
  // and is not sent the change later.
  EXPECT_EQ(sent(f.window()), (std::vector<std::string>{"#0000ff", "#ff0000"}));
  EXPECT_TRUE(sent(loading).empty());

  accent.accent = ScreenColor{ColorSpace::sRGB, 0, 1, 0};
  f.makeReady(loading, StudioFixture::state("doc-2"));
  // Just the value current at that moment arrives: the red from before is not replayed.
  EXPECT_EQ(sent(loading), (std::vector<std::string>{"#00ff00"}));

  // A page that navigates away hears nothing until it is ready again.
  f.web(0).startNavigation();
  accent.change(ScreenColor{ColorSpace::sRGB, 1, 1, 0});
  // Still the two earlier values, as the page is navigating, while the other window receives the
  // change.
  EXPECT_EQ(sent(f.window()).size(), 2u);
  EXPECT_EQ(sent(loading).back(), "#ffff00");
}

TEST_F(SystemAccentTest, noAccentMeansNothingIsSent) {
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("doc-1"));
  // A change to no accent is not passed on as an empty or null value.
  accent.change(std::nullopt);
  EXPECT_TRUE(sent(f.window()).empty());
}

}  // namespace
}  // namespace zorla::testing
