/*
 * Tests the two decisions made after a renderer process exits: whether to reload by itself, and
 * whether to tell the user that recent typing may be gone. recordExit() keeps its history in a
 * list owned by the caller, so each result depends on the stamps left by earlier calls.
 * mayHaveLostTyping() compares the last report before the exit with the document that came back.
 * Times are passed in as values, so no test waits.
 */
#include "main/window/RendererRecovery.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zorla {
namespace {

using namespace std::chrono_literals;
using Stamps = std::vector<std::chrono::nanoseconds>;

// Stamps sixty seconds old or older are dropped, the new one is added, and a reload is granted
// while at most three remain. With 100s, 110s and 120s stored, an exit at 160s drops the first and
// leaves three; one nanosecond earlier all four count.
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
    // The refused exit is recorded too, so the list is compared after both answers.
    EXPECT_EQ(exits, c.after) << c.name;
  }
}

TEST(RendererRecoveryTest, afterTheListIsClearedThreeMoreExitsReloadBeforeAskingAgain) {
  Stamps exits;
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 0s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 1s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 2s));
  EXPECT_FALSE(RendererRecovery::recordExit(exits, 3s));
  // Without this, the exit at 4s would find four stamps still inside the minute and be refused.
  exits.clear();  // the user answered "Try Again"
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 4s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 5s));
  EXPECT_TRUE(RendererRecovery::recordExit(exits, 6s));
  EXPECT_FALSE(RendererRecovery::recordExit(exits, 7s));
}

// The revision is the same in all reports, so the cases differ only in id and flags. The menu has
// to be filled before its editing flag can be set.
DocumentState reported(std::string id, bool dirty, bool editing = false, bool placeholder = false) {
  DocumentState s;
  s.id = std::move(id);
  s.revision = 40;
  s.dirty = dirty;
  s.menu = MenuState{};
  s.menu->editing = editing;
  s.placeholder = placeholder;
  return s;
}

TEST(RendererRecoveryTest, thePageThatCameBackIsToldWhenTheLastTypingMayBeMissing) {
  struct Case {
    const char* name;
    std::optional<DocumentState> before;
    std::optional<std::chrono::nanoseconds> editedAt;
    DocumentState restored;
    bool told;
  };
  const auto exit = 100s;
  // An edit 1.5 seconds before the exit counts as possibly lost, one 2 seconds before does not. In
  // the last row a placeholder came back, which silences the notice even though the id differs and
  // a field was being edited.
  const Case cases[] = {
      {"a text field was being edited", reported("d", false, true), std::nullopt, reported("d", false), true},
      {"an edit just before the exit", reported("d", true), exit - 1500ms, reported("d", true), true},
      {"unsaved edits came back clean", reported("d", true), 10s, reported("d", false), true},
      {"another document came back", reported("d", false), 10s, reported("e", false), true},
      {"the unsaved edits came back", reported("d", true), exit - 2s, reported("d", true), false},
      {"a clean document, edited long ago", reported("d", false), 10s, reported("d", false), false},
      {"nothing was reported", std::nullopt, std::nullopt, reported("d", false), false},
      {"safe mode's stand-in came back", reported("d", true, true), exit, reported("s", false, false, true), false},
  };
  for (const auto& c : cases) {
    RendererRecovery::LastReport last{c.before, c.editedAt, exit};
    EXPECT_EQ(RendererRecovery::mayHaveLostTyping(last, c.restored), c.told) << c.name;
  }
}

}  // namespace
}  // namespace zorla
