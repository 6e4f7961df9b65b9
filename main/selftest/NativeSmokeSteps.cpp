// The step runner and the timers of the self-tests: each step starts on a
// fresh turn of the main queue, polls read the monotonic clock, and nothing
// ever waits.
#include <chrono>
#include <cmath>
#include <memory>
#include <utility>

#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"

namespace zorla {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 50ms;

std::chrono::nanoseconds span(double seconds) {
  if (!(seconds > 0)) return 0ns;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
}

// What one `until` carries from poll to poll.
struct Poll {
  std::string label;
  std::chrono::nanoseconds deadline;
  std::function<bool()> condition;
  std::function<void()> then;
};

// One 50 ms one-shot timer per poll, the deadline carried along.
void schedulePoll(std::weak_ptr<SelfTestRun> weak, std::shared_ptr<Poll> poll) {
  auto self = weak.lock();
  if (!self) return;
  self->app().queue().after(kPollInterval, [weak, poll] {
    auto studio = weak.lock();
    if (!studio) return;
    if (poll->condition()) return poll->then();
    // A poll exactly at the deadline still counts.
    if (studio->app().queue().uptime() > poll->deadline) return studio->smokeFail("Timed out: " + poll->label);
    schedulePoll(weak, poll);
  });
}

}  // namespace

void SelfTestRun::runSteps(std::vector<SmokeStep> steps, std::function<void()> done) {
  if (steps.empty()) {
    done();
    return;
  }
  auto first = std::move(steps.front());
  auto rest = std::make_shared<std::vector<SmokeStep>>(std::make_move_iterator(steps.begin() + 1),
                                                        std::make_move_iterator(steps.end()));
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  // A step that calls its continuation twice runs the rest twice; one that
  // never calls it stops the chain (the run's watchdog ends it).
  first([weak, rest, done] {
    if (auto self = weak.lock()) {
      self->app().services().queue.post([weak, rest, done] {
        if (auto again = weak.lock()) again->runSteps(*rest, done);
      });
    }
  });
}

void SelfTestRun::until(std::string label, double seconds, std::function<bool()> condition, std::function<void()> then) {
  auto start = app().services().queue.uptime();
  if (condition()) {
    then();
    return;
  }
  auto poll =
      std::make_shared<Poll>(Poll{std::move(label), start + span(seconds), std::move(condition), std::move(then)});
  if (app().services().queue.uptime() > poll->deadline) return smokeFail("Timed out: " + poll->label);
  schedulePoll(weak_from_this(), std::move(poll));
}

void SelfTestRun::later(double seconds, std::function<void()> block) {
  // Not kept: it cannot be cancelled, and watchdogs check smokeFinishing.
  app().services().queue.after(std::chrono::duration_cast<std::chrono::milliseconds>(span(seconds)),
                        [block = std::move(block)] { block(); });
}

}  // namespace zorla

namespace zorla {

void SelfTestRun::clipboardWait(DocumentWindow& window, std::string_view condition, std::function<void()> then) {
  // The whole wait runs in the page: one script, no round trip per try.
  std::string message = "Clipboard UI condition timed out: " + Studio::json(json::Value(condition));
  std::string script = "for(let i=0;i<100;i++){if(" + std::string(condition) +
                       ")return true;if(i<99)await new Promise(r=>setTimeout(r,25));}throw new Error(" +
                       Studio::json(json::Value(message)) + ");";
  smokeJS(window, std::move(script), [then = std::move(then)](json::Value) { then(); });
}

}  // namespace zorla
