#include "main/window/RendererRecovery.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorla {
namespace {

using namespace std::chrono_literals;
using Stamps = std::vector<std::chrono::nanoseconds>;

TEST(RendererRecoveryTest, theFourthExitWithinAMinuteStopsAutomaticReloads) {
  struct Case {
    const char* name;
    Stamps before;
    std::chrono::nanoseconds now;
    bool reload;
    Stamps after;
  };
  const Case cases[] = {
      {"first exit", {}, 100s, true, {100s}},
      {"third exit, ten seconds apart", {100s, 110s}, 120s, true, {100s, 110s, 120s}},
      {"fourth within the minute of the first", {100s, 110s, 120s}, 130s, false, {100s, 110s, 120s, 130s}},
      {"fourth just inside the minute", {100s, 110s, 120s}, 160s - 1ns, false, {100s, 110s, 120s, 160s - 1ns}},
      {"a full minute after the first drops it", {100s, 110s, 120s}, 160s, true, {110s, 120s, 160s}},
      {"long after the last one counts alone", {100s, 110s, 120s}, 181s, true, {181s}},
      {"more than sixty seconds after every earlier one", {100s}, 161s, true, {161s}},
  };
  for (const auto& c : cases) {
    Stamps exits = c.before;
    EXPECT_EQ(RendererRecovery::recordExit(exits, c.now), c.reload) << c.name;
    EXPECT_EQ(exits, c.after) << c.name;
  }
}

TEST(RendererRecoveryTest, afterTheListIsClearedThreeMoreExitsReloadBeforeAskingAgain) {
  Stamps exits;
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 0s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 1s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 2s));
  EXPECT_FALSE(RendererRecovery::recordExit(exits, 3s));
  exits.clear();  // the user answered "Try Again"
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 4s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 5s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 6s));
  EXPECT_FALSE(RendererRecovery::recordExit(exits, 7s));
}

}  // namespace
}  // namespace zorla
