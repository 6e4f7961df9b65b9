// The step runner and the timers, on the fake main queue and its clock.
#include <gtest/gtest.h>

#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::StudioFixture;

// Exercises the step runner and the timers without launching the application, using only the run,
// the fake queue and its clock. A step receives a continuation and the following step starts on a
// later turn of the queue, while until and later rely on timers that move only when a test
// advances the clock. The fake application records an exit status instead of ending the process,
// so a test can carry on after a failure and check that polling stopped.
struct Harness {
  Harness() : f({"zorla", "--integration-smoke-test"}) {}
  Studio& studio() { return *f.studio; }
  SelfTestRun& run() { return *f.run; }
  bool failed() const { return f.app.exitStatus.has_value(); }
  StudioFixture f;
};

TEST(NativeSmokeStepsTest, emptyStepListFinishesInsideTheCall) {
  Harness h;
  bool done = false;
  h.run().runSteps({}, [&] { done = true; });
  EXPECT_TRUE(done);
}

TEST(NativeSmokeStepsTest, eachStepStartsOnALaterTurnAfterThePreviousOneFinished) {
  Harness h;
  std::vector<std::string> log;
  int depth = 0;
  // Keeps the second step's continuation, standing in for work that finishes long after the step
  // has returned.
  std::function<void()> secondContinue;
  auto step = [&](std::string name, bool hold) {
    // The name and the flag are captured by value because the factory's parameters are gone when
    // the queue runs the step later; the rest outlives the queue's work.
    return [&, name, hold](std::function<void()> next) {
      // If a step were started from inside its predecessor's continuation, the count would not
      // have dropped back yet and the log would say "depth 2".
      ++depth;
      log.push_back(name + " at depth " + std::to_string(depth));
      if (hold) {
        secondContinue = next;
      } else {
        next();
        log.push_back(name + " continued");
      }
      --depth;
    };
  };
  bool done = false;
  h.run().runSteps({step("first", false), step("second", true), step("third", false)}, [&] { done = true; });
  // The first step runs within runSteps itself; only those after it are put off to a later turn.
  EXPECT_EQ(log, (std::vector<std::string>{"first at depth 1", "first continued"})) << "second waits for a turn";
  h.f.queue.runUntilIdle();
  EXPECT_EQ(log.back(), "second at depth 1") << "never nested in the first";
  h.f.queue.runUntilIdle();
  EXPECT_EQ(log.size(), 3u) << "third waits for the second's continuation";
  ASSERT_TRUE(secondContinue);
  secondContinue();
  // Calling the continuation merely schedules the third step, so nothing new is logged before the
  // queue turns.
  EXPECT_EQ(log.size(), 3u);
  EXPECT_FALSE(done);
  h.f.queue.runUntilIdle();
  EXPECT_EQ(log.back(), "third continued");
  EXPECT_TRUE(done);
}

TEST(NativeSmokeStepsTest, untilWhoseConditionHoldsContinuesAtOnceWithoutATimer) {
  Harness h;
  bool then = false;
  h.run().until("window count", [] { return true; }, [&] { then = true; });
  EXPECT_TRUE(then);
  EXPECT_EQ(h.f.queue.pendingTimers(), 0u);
}

TEST(NativeSmokeStepsTest, untilPollsEveryFiftyMillisecondsUntilTheConditionHolds) {
  Harness h;
  int polls = 0;
  bool ready = false;
  int thens = 0;
  h.run().until("file written", 5, [&] { ++polls; return ready; }, [&] { ++thens; });
  // The first poll happens inside the call, before any time has passed.
  EXPECT_EQ(polls, 1);
  h.f.queue.advance(49ms);
  EXPECT_EQ(polls, 1);
  h.f.queue.advance(1ms);
  EXPECT_EQ(polls, 2);
  // 950 ms hold 19 more polls, which with the two already made gives 21.
  h.f.queue.advance(950ms);  // one second in
  EXPECT_EQ(polls, 21);
  ready = true;
  EXPECT_EQ(thens, 0);
  h.f.queue.advance(50ms);
  EXPECT_EQ(thens, 1);
  EXPECT_EQ(polls, 22);
  h.f.queue.advance(10s);
  EXPECT_EQ(polls, 22) << "no poll after the condition held";
  EXPECT_EQ(thens, 1);
  EXPECT_FALSE(h.failed());
}

TEST(NativeSmokeStepsTest, untilFailsOnlyOnceTheUptimePassesTheDeadline) {
  struct Case {
    const char* label;
    std::optional<double> seconds;  // nullopt: the default
    std::chrono::milliseconds stillRunningAt;
    std::chrono::milliseconds failedBy;
    int polls;
  };
  // Polls come at 0 ms and each 50 ms after, including the one that finds the time used up. By
  // default that is 240 + 1 up to 12,000 ms and one more at 12,050, so 242. For 0.12 s the polls
  // fall at 0, 50, 100 and 150 ms, and only the last is past 120.
  const Case cases[] = {
      {"zero seconds", 0.0, 0ms, 50ms, 2},
      // The poll at exactly 12 s still counts; the one after fails.
      {"default deadline", std::nullopt, 12000ms, 12050ms, 242},
      {"short deadline", 0.12, 100ms, 150ms, 4},
  };
  for (const auto& c : cases) {
    Harness h;
    int polls = 0;
    bool then = false;
    auto condition = [&] { ++polls; return false; };
    // Without a number the shorter overload is called, so the default deadline is tested as
    // callers get it.
    if (c.seconds) {
      h.run().until(c.label, *c.seconds, condition, [&] { then = true; });
    } else {
      h.run().until(c.label, condition, [&] { then = true; });
    }
    h.f.queue.advance(c.stillRunningAt);
    EXPECT_FALSE(h.failed()) << c.label;
    h.f.queue.advance(c.failedBy - c.stillRunningAt);
    EXPECT_EQ(h.f.app.errors, std::string("Native smoke failed: Timed out: ") + c.label + "\n") << c.label;
    EXPECT_EQ(h.f.app.exitStatus, 1) << c.label;
    EXPECT_EQ(polls, c.polls) << c.label;
    EXPECT_FALSE(then) << c.label;
    EXPECT_EQ(h.f.queue.pendingTimers(), 0u) << c.label << ": polling stops with the failure";
  }
}

TEST(NativeSmokeStepsTest, laterRunsItsBlockOnceAfterTheDelay) {
  Harness h;
  int runs = 0;
  h.run().later(0.2, [&] { ++runs; });
  h.f.queue.advance(199ms);
  EXPECT_EQ(runs, 0);
  h.f.queue.advance(1ms);
  EXPECT_EQ(runs, 1);
  h.f.queue.advance(5s);
  EXPECT_EQ(runs, 1);
}

TEST(NativeSmokeStepsTest, watchdogArmedWithLaterStillFiresAfterTheRunFinished) {
  Harness h;
  bool fired = false;
  h.run().later(40, [&] {
    fired = true;
    // The block has to ask for itself whether the run is over; without this test a finished run
    // would be failed by its own watchdog.
    if (!h.run().hooks().smokeFinishing) h.run().smokeFail("Clipboard timeout");
  });
  h.run().hooks().smokeFinishing = true;
  h.f.queue.advance(40s);
  EXPECT_TRUE(fired) << "later cannot be cancelled";
  EXPECT_FALSE(h.failed());
}

}  // namespace
}  // namespace zorla
