/*
 * Follows a font change from the fake font source through a 300 ms quiet period to the script call
 * each ready window receives, then asks the bridge for a family's faces and files. Time moves only
 * when a test advances the fake queue, so delays are exact. After each change the tests run the
 * queue until idle before advancing the clock, so that work already queued is done first.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using namespace std::chrono_literals;

// Counts only calls whose body equals the notice script exactly, so other traffic to the page does
// not disturb the totals.
long notices(FakeWebPort& web) {
  return std::count_if(web.calls().begin(), web.calls().end(),
                       [](const auto& call) { return call.body == StudioFonts::kFontsChangedScript; });
}

// A launched studio with a ready first window and a second one still loading.
class FontChanges : public ::testing::Test {
 protected:
  void SetUp() override {
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("doc-1"));
    f.studio->command("new");
    f.queue.runUntilIdle();
    // Stops here if the second window is absent, because the tests index window 1 and its web
    // port.
    ASSERT_EQ(f.studio->documents().size(), 2u);
  }
  StudioFixture f;
};

TEST_F(FontChanges, launchObservesOnce) {
  EXPECT_EQ(f.fonts.observed, 1);
  f.studio->fonts().observeSystemFonts();
  EXPECT_EQ(f.fonts.observed, 1);
}

TEST_F(FontChanges, aBurstFromBothSourcesGivesOneNoticePerReadyWindowAfterTheLast) {
  // Starts at -1 so that a settle callback that never ran cannot pass for one that saw zero
  // notices.
  long callsAtSettle = -1;
  // Timers that always run (the live-context look) are not the debounce's.
  const auto standingTimers = f.queue.pendingTimers();
  f.fonts.onSettle = [&] { callsAtSettle = notices(f.web(0)); };
  f.fonts.changed();  // a font folder changed
  f.queue.runUntilIdle();
  f.queue.advance(200ms);
  // The second source: registering a font in the process must restart the wait without a call to
  // changed().
  ASSERT_TRUE(f.fonts.registerProcessFont("/fonts/Probe.ttf"));
  f.queue.runUntilIdle();
  f.queue.advance(250ms);
  f.fonts.changed();
  f.queue.runUntilIdle();

  // Changes come at 0, 200 and 450 ms. A wait that was not restarted would end at 300; here 749 is
  // still silent and 750 brings the notice.
  f.queue.advance(299ms);
  EXPECT_EQ(notices(f.web(0)), 0);
  EXPECT_EQ(f.fonts.settles, 0);
  f.queue.advance(1ms);
  EXPECT_EQ(notices(f.web(0)), 1);
  EXPECT_EQ(notices(f.web(1)), 0) << "a window not ready then gets nothing";
  EXPECT_EQ(f.fonts.settles, 1);
  EXPECT_EQ(callsAtSettle, 0) << "the installed set is brought up to date before anyone is told";
  EXPECT_FALSE(f.studio->fonts().fontRefresh());

  f.queue.advance(5s);
  EXPECT_EQ(notices(f.web(0)), 1);
  // The count is back to what it was before the burst, so the debounce leaves no timer behind.
  EXPECT_EQ(f.queue.pendingTimers(), standingTimers);
}

TEST_F(FontChanges, readinessCountsWhenTheNoticeRunsNotWhenTheChangeCame) {
  f.fonts.changed();
  f.queue.runUntilIdle();
  // The second window becomes ready after the change but within the wait, so it is told as well.
  f.makeReady(f.window(1), StudioFixture::state("doc-2"));
  f.queue.advance(300ms);
  EXPECT_EQ(notices(f.web(0)), 1);
  EXPECT_EQ(notices(f.web(1)), 1);

  // Separate bursts are separate notices.
  f.fonts.changed();
  f.queue.runUntilIdle();
  f.queue.advance(300ms);
  EXPECT_EQ(notices(f.web(0)), 2);
}

// The condensed member is filtered out by its width. The unknown name is looked up whole, suffix
// included, and yields an empty list, not an error.
TEST_F(FontChanges, bridgeAnswersFacesOfTheFamilyOrNoneForAnUnknownOne) {
  f.fonts.familyMembers["Probe Sans"] = {FontMember{"Probe-Bold", "Bold", 0.4, 0, 0, false},
                                         FontMember{"Probe-Condensed", "Condensed", 0.0, -0.2, 0, false}};
  auto known = f.post(json::Object{{"type", "fonts"}, {"family", "Probe Sans"}});
  EXPECT_EQ(known->value, json::Value(json::Array{json::Object{
                              {"label", "Bold"}, {"postscript", "Probe-Bold"}, {"weight", 700}, {"italic", false}}}));
  auto unknown = f.post(json::Object{{"type", "fonts"}, {"family", "Probe Sans:bold"}});
  EXPECT_EQ(unknown->value, json::Value(json::Array{}));
}

TEST_F(FontChanges, bridgeHandsOverTheFilesOfAFamily) {
  testing::TempFolder dir;
  FontMember regular{"Probe-Regular", "Regular", 0.0, 0, 0, false};
  regular.file = testing::writeFile(dir / "Probe.ttf", "font");
  f.fonts.familyMembers["Probe Sans"] = {regular};
  auto files = f.post(json::Object{{"type", "fontFiles"}, {"family", "Probe Sans"}});
  EXPECT_EQ(files->value, json::Value(json::Array{json::Object{{"weight", 400}, {"italic", false}, {"index", 0}, {"data", "Zm9udA=="}}}));
  EXPECT_EQ(f.post(json::Object{{"type", "fontFiles"}, {"family", "Other"}})->value, json::Value(json::Array{}));
  // A missing family is an error with no value, unlike an unknown family, which answers with an
  // empty list.
  auto nameless = f.post(json::Object{{"type", "fontFiles"}});
  EXPECT_FALSE(nameless->value);
  EXPECT_EQ(nameless->error, "Invalid font family");
}

}  // namespace
}  // namespace zorla
