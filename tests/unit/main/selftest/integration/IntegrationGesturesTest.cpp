// The integration run's pinch and appearance steps over fakes: the pinch
// report the page returns decides the three pinch checks; the appearance
// step forces dark, then light, each only after the page was asked to follow
// the desktop, and ends following the desktop with the key removed.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using Mode = Appearance::Mode;

// Holds one launched application whose first window is ready as the integration document. A test
// starts one step on it, then play stands in for the page by answering the scripts the step sends,
// and bodies and modesSeen keep what was sent for the checks afterwards.
struct Step {
  Step() {
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("native-integration", "Integration"));
    // Calls made while the window became ready are dropped, so bodies holds just the step's own
    // scripts and can be indexed from 0.
    f.web().calls().clear();
  }

  // Answers each page script with `answer(body)`, one per turn.
  void play(const std::function<json::Value(const std::string&)>& answer) {
    // The turn limit keeps a step that goes on asking from hanging the test. The loop ends sooner
    // once the application has an exit status or an idle queue leaves no call waiting.
    for (int turns = 0; turns < 50 && !f.app.exitStatus; ++turns) {
      f.queue.runUntilIdle();
      auto& calls = f.web().calls();
      if (calls.empty()) break;
      // The call is taken off the queue before it is answered, so a script that the answer leads
      // to is not mixed up with this one.
      auto call = std::move(calls.front());
      calls.pop_front();
      bodies.push_back(call.body);
      // Read before done runs, because the answer may let the step go on and change the
      // appearance.
      modesSeen.push_back(f.appearance.mode());
      call.done(std::optional<json::Value>(answer(call.body)));
    }
    // After an exit status or the last turn, the final answer may still have queued work, which
    // has to run before the test looks at the results.
    f.queue.runUntilIdle();
  }

  std::shared_ptr<DocumentWindow> window() { return f.studio->documents()[0]; }
  // Strips the prefix and the closing newline, so "Native smoke failed: pinch report\n" becomes
  // "pinch report". Text without the prefix, the empty string included, comes back unchanged and
  // so still shows up in a failed comparison.
  std::string failure() const {
    const auto& e = f.app.errors;
    const std::string prefix = "Native smoke failed: ";
    return e.starts_with(prefix) ? e.substr(prefix.size(), e.size() - prefix.size() - 1) : e;
  }

  StudioFixture f{{"zorla", "--integration-smoke-test"}};
  std::vector<std::string> bodies;
  std::vector<Mode> modesSeen;
  int nexts = 0;
};

// Starts from a report that passes all three checks, so a case names just the keys it changes.
json::Value pinchReport(std::initializer_list<std::pair<const char*, json::Value>> changes) {
  json::Object report{{"native", true},
                      {"prevented", true},
                      {"before", "translate(0 0) scale(1)"},
                      {"after", "translate(-300 -200) scale(2)"},
                      {"clamped", "translate(294 196) scale(0.02)"}};
  for (const auto& [key, value] : changes) {
    // null leaves the key out.
    if (value.is_null()) {
      report.erase(key);
    } else {
      report[key] = value;
    }
  }
  return report;
}

TEST(IntegrationGesturesTest, pinchReportDecidesItsThreeChecks) {
  const std::string native = "this WebKit exposes GestureEvent, the pinch delivery path";
  const std::string zooms = "pinch gesture events zoom the canvas camera";
  const std::string finite = "invalid pinch scale leaves a finite camera";
  struct Case {
    const char* name;
    json::Value report;
    std::string failure;
  };
  // The native flag has to be the boolean true, not text. Before and after are compared with each
  // other: both missing count as equal and fail the zoom check, while a camera present only after
  // counts as a change and passes.
  const Case cases[] = {
      {"all holds", pinchReport({}), ""},
      {"no GestureEvent", pinchReport({{"native", false}}), native},
      {"native as text", pinchReport({{"native", "true"}}), native},
      {"a default not prevented", pinchReport({{"prevented", false}}), zooms},
      {"a camera that stayed", pinchReport({{"after", "translate(0 0) scale(1)"}}), zooms},
      {"no camera before or after", pinchReport({{"before", nullptr}, {"after", nullptr}}), zooms},
      {"a camera only after", pinchReport({{"before", nullptr}}), ""},
      {"a camera of NaN", pinchReport({{"clamped", "translate(NaN NaN) scale(NaN)"}}), finite},
      {"no clamped camera", pinchReport({{"clamped", nullptr}}), finite},
      {"not a report", json::Value(json::Array{}), "pinch report"},
  };
  for (const auto& c : cases) {
    Step step;
    step.f.run->integrationPinch(step.window(), [&step] { ++step.nexts; });
    step.play([&c](const std::string&) { return c.report; });
    EXPECT_EQ(step.failure(), c.failure) << c.name;
    // A failed check must also stop the run, so the continuation is called once on success and not
    // at all otherwise.
    EXPECT_EQ(step.nexts, c.failure.empty() ? 1 : 0) << c.name;
    // The step sends a single script whatever the report says, and that script has to try both a
    // tiny scale and NaN.
    ASSERT_EQ(step.bodies.size(), 1u) << c.name;
    EXPECT_NE(step.bodies[0].find("gesturechange',1e-9"), std::string::npos);
    EXPECT_NE(step.bodies[0].find("gesturechange',NaN"), std::string::npos);
  }
}

TEST(IntegrationGesturesTest, appearanceGoesDarkThenLightThenBackToTheDesktop) {
  Step step;
  step.f.run->integrationAppearance(step.window(), [&step] { ++step.nexts; });
  step.play([](const std::string&) { return json::Value(true); });
  EXPECT_EQ(step.f.app.errors, "");
  EXPECT_EQ(step.nexts, 1);
  EXPECT_EQ(step.f.run->hooks().smokeChecks,
            (std::vector<std::string>{"actual WKWebView follows macOS dark appearance",
                                      "actual WKWebView follows macOS light appearance while running"}));
  EXPECT_EQ(step.f.appearance.modes, (std::vector<Mode>{Mode::dark, Mode::light, Mode::system}));
  ASSERT_EQ(step.bodies.size(), 4u);
  // Each page script saw the appearance the step had set by then.
  EXPECT_NE(step.bodies[0].find("setItem('ixa-theme','system')"), std::string::npos);
  EXPECT_NE(step.bodies[1].find(".app.theme-dark"), std::string::npos);
  EXPECT_NE(step.bodies[2].find(".app.theme-light"), std::string::npos);
  EXPECT_NE(step.bodies[3].find("removeItem('ixa-theme')"), std::string::npos);
  // The first script runs before any change and so sees system, which modes does not list at its
  // start. Dark and light are already in force when the page is asked for the matching theme
  // class.
  EXPECT_EQ(step.modesSeen, (std::vector<Mode>{Mode::system, Mode::dark, Mode::light, Mode::system}));
}

}  // namespace
}  // namespace zorla
