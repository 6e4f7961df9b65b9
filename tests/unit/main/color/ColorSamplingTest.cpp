// The screen colour sampler of a document window, over a fake sampler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/bridge/PageError.h"
#include "tests/fakes/FakeColorSampler.h"
#include "tests/unit/main/StudioFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla::testing {
namespace {

// Compared with a call's whole body, so it has to change together with the script that the
// application sends. Tests that expect no call would not notice a difference.
constexpr const char* kScreenColorCall = "return await window.__studioNative('screen-color',value);";

// Follows one colour through the studio: the command opens the fake sampler, the test plays the
// user by calling answer, and the colour goes out as a page call or a failure as an alert sheet.
// The window's colorSampling flag must be off again after each outcome, or later commands would be
// ignored.
class ColorSamplingTest : public ::testing::Test {
 protected:
  // The arguments are the studio's command line, which lets a derived fixture start another kind
  // of run. The sampler's address is taken in the body, when both members exist.
  explicit ColorSamplingTest(std::vector<std::string> args = {"zorla"}) : f(std::move(args)) {
    f.studio->services().colorSampler = &sampler;
  }

  // A launched studio whose first window is ready, with no page calls yet.
  void readyWindow() {
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("doc-1"));
    // Drained before the clear, so that calls still queued by the launch do not turn up in a
    // test's own count.
    f.queue.runUntilIdle();
    f.web().calls().clear();
  }

  // The pointers lead into the port's own list, so use them before that list is cleared.
  std::vector<FakeWebPort::Call*> screenColorCalls() {
    std::vector<FakeWebPort::Call*> calls;
    for (auto& call : f.web().calls()) {
      if (call.body == kScreenColorCall) calls.push_back(&call);
    }
    return calls;
  }

  // Declared before the sampler, which is constructed with this fixture's queue.
  StudioFixture f;
  FakeColorSampler sampler{f.queue};
};

TEST_F(ColorSamplingTest, aPickedColourReachesThePageInBothSpaces) {
  readyWindow();
  f.studio->command("native-sample-color");
  ASSERT_EQ(sampler.opened.size(), 1u);
  EXPECT_EQ(sampler.opened[0], &f.window().window());
  EXPECT_TRUE(f.window().colors().colorSampling());

  sampler.answer(std::optional<ScreenColor>(ScreenColor{ColorSpace::sRGB, 0.2, 0.4, 0.6}));
  f.queue.runUntilIdle();
  EXPECT_FALSE(f.window().colors().colorSampling());
  auto calls = screenColorCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The picked channels are multiplied by 255: 0.2, 0.4 and 0.6 give 51, 102 and 153, or 33, 66
  // and 99 in hex. The p3 text is the same colour converted, not the same numbers.
  EXPECT_EQ(calls[0]->arguments, (json::Object{{"value", json::Object{{"srgb", "#336699"}, {"p3", "#406595"}}}}));
  // A successful answer is not shown to anyone.
  calls[0]->done(std::optional<json::Value>(json::Value("#336699")));
  EXPECT_TRUE(f.sheets.shown.empty());
}

TEST_F(ColorSamplingTest, aSecondCommandWhileSamplingOpensNothingAndCancelSendsNothing) {
  readyWindow();
  f.studio->command("native-sample-color");
  f.studio->command("native-sample-color");
  // The flag set by the first command blocks the second while an answer is pending.
  EXPECT_EQ(sampler.opened.size(), 1u);

  // An empty optional is the user's cancel. It is a normal outcome, so it gives neither a page
  // call nor an alert.
  sampler.answer(std::optional<ScreenColor>());
  f.queue.runUntilIdle();
  EXPECT_FALSE(f.window().colors().colorSampling());
  EXPECT_TRUE(screenColorCalls().empty());
  EXPECT_TRUE(f.sheets.shown.empty());

  // The command works again after a cancel.
  f.studio->command("native-sample-color");
  EXPECT_EQ(sampler.opened.size(), 2u);
}

TEST_F(ColorSamplingTest, aFailedPageCallIsShownOnTheWindow) {
  readyWindow();
  f.studio->command("native-sample-color");
  sampler.answer(std::optional<ScreenColor>(ScreenColor{ColorSpace::displayP3, 0, 1, 0}));
  f.queue.runUntilIdle();
  auto calls = screenColorCalls();
  ASSERT_EQ(calls.size(), 1u);
  // Display P3 green lies outside sRGB. Its converted channels fall below 0 and above 1 and are
  // clipped for the hex text, so both texts read the same.
  EXPECT_EQ(calls[0]->arguments, (json::Object{{"value", json::Object{{"srgb", "#00ff00"}, {"p3", "#00ff00"}}}}));
  const Error failure = pageScriptError("The sampled colour is invalid.");
  // Calling done plays the page's reply; here the page itself rejects the colour it was sent.
  calls[0]->done(failure);
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].window, &f.window().window());
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to use the sampled color");
  EXPECT_EQ(f.sheets.shown[0].alert.informative, ErrorWords::reason(failure));
}

TEST_F(ColorSamplingTest, nothingStartsOrIsSentUnlessThePageIsReady) {
  f.launch();
  // Still loading: no sampler.
  f.studio->command("native-sample-color");
  EXPECT_TRUE(sampler.opened.empty());
  EXPECT_FALSE(f.window().colors().colorSampling());

  f.makeReady(f.window(), StudioFixture::state("doc-1"));
  f.queue.runUntilIdle();
  f.web().calls().clear();
  f.studio->command("native-sample-color");
  ASSERT_EQ(sampler.opened.size(), 1u);
  // The page navigates away while the user picks.
  f.web().startNavigation();
  // Readiness is checked again when the colour arrives, not just when the command starts. The
  // colour is dropped, but the flag must still be cleared.
  sampler.answer(std::optional<ScreenColor>(ScreenColor{ColorSpace::sRGB, 1, 0, 0}));
  f.queue.runUntilIdle();
  EXPECT_FALSE(f.window().colors().colorSampling());
  EXPECT_TRUE(screenColorCalls().empty());
}

TEST_F(ColorSamplingTest, aSamplerThatCannotRunSaysWhyAndFreesTheCommand) {
  readyWindow();
  f.studio->command("native-sample-color");
  // Unlike a cancel, an error is reported to the user, and it frees the command in the same way.
  sampler.answer(Error::own("Sampling needs an X11 display or a desktop portal.", 1));
  f.queue.runUntilIdle();
  EXPECT_FALSE(f.window().colors().colorSampling());
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to sample screen color");
  EXPECT_EQ(f.sheets.shown[0].alert.informative,
            ErrorWords::reason(Error::own("Sampling needs an X11 display or a desktop portal.", 1)));

  // Without any sampler the same alert comes, on a later turn.
  f.studio->services().colorSampler = nullptr;
  f.studio->command("native-sample-color");
  // Still one alert straight after the command: the second waits in the queue.
  EXPECT_EQ(f.sheets.shown.size(), 1u);
  f.queue.runUntilIdle();
  EXPECT_EQ(f.sheets.shown.size(), 2u);
  EXPECT_EQ(f.sheets.shown[1].alert.message, "Unable to sample screen color");
  EXPECT_FALSE(f.window().colors().colorSampling());
  EXPECT_TRUE(screenColorCalls().empty());
}

TEST_F(ColorSamplingTest, aColourThatArrivesAfterTheWindowClosedGoesNowhere) {
  readyWindow();
  f.studio->command("native-sample-color");
  f.window().closeApproved();
  f.queue.runUntilIdle();
  // The sampler is still open when its window closes, so the handling of the answer has to cope
  // with a window that has gone, and must not raise an alert.
  sampler.answer(std::optional<ScreenColor>(ScreenColor{ColorSpace::sRGB, 1, 0, 0}));
  f.queue.runUntilIdle();
  EXPECT_TRUE(f.sheets.shown.empty());
}

// The same fixture in a self-test run, where a preset colour can take the place of the sampler.
// The hook is set before any test launches the studio.
class SmokeColorSamplingTest : public ColorSamplingTest {
 protected:
  SmokeColorSamplingTest() : ColorSamplingTest({"zorla", "--smoke-test"}) {
    // The ready message goes to this hook instead of the standard run.
    f.run->hooks().smokeReadyOverride = [](const std::shared_ptr<DocumentWindow>&) {};
  }
};

TEST_F(SmokeColorSamplingTest, theSeamColourIsSentAtOnceInItsOwnSpaceAndKept) {
  readyWindow();
  const ScreenColor green{ColorSpace::displayP3, 0, 1, 0};
  f.run->hooks().smokeScreenColor = green;
  // Two rounds show that the preset colour is not used up and that the first command leaves
  // nothing blocking the second.
  for (int i = 0; i < 2; ++i) {
    f.studio->command("native-sample-color");
    // Nothing was shown and the sampler is free again at once.
    EXPECT_TRUE(sampler.opened.empty());
    EXPECT_FALSE(f.window().colors().colorSampling());
  }
  // Read without running the queue first, because the calls must already have been sent during the
  // commands.
  auto calls = screenColorCalls();
  ASSERT_EQ(calls.size(), 2u);
  for (auto* call : calls) {
    EXPECT_EQ(call->arguments, (json::Object{{"value", json::Object{{"srgb", "#00ff00"}, {"p3", "#00ff00"}}}}));
  }
  EXPECT_EQ(f.run->hooks().smokeScreenColor, green);

  // Without the seam a self-test run shows the real sampler.
  f.run->hooks().smokeScreenColor.reset();
  f.studio->command("native-sample-color");
  EXPECT_EQ(sampler.opened.size(), 1u);
}

}  // namespace
}  // namespace zorla::testing
