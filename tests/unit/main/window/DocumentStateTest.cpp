/*
 * Checks how DocumentState::from turns a JSON report into a typed state, and which faults it
 * forgives. Cases start from a known good object and change one key, so a failure points at that
 * key. A bad id, name, revision or dirty refuses the whole state, while a bad menu, appearance or
 * placeholder only leaves that part unset. The helpers return fresh objects, so no case sees
 * another's edits.
 */
#include "main/window/DocumentState.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

// Carries none of the optional keys, so the tests can read their defaults from it and add them one
// at a time.
json::Object validState() { return json::Object{{"id", "doc"}, {"name", "Board"}, {"revision", 3}, {"dirty", true}}; }

// Takes the array by value, so a caller's `sixteen` survives for a second menu. The dialog key is
// left out, and a later check relies on that to see its default.
json::Object menu(json::Array checked) {
  return json::Object{{"undo", true}, {"redo", false}, {"selection", true}, {"editing", false},
                      {"checked", std::move(checked)}};
}

// Tells a byte limit from a character limit: 171 characters make 513 bytes, one over what an id
// may hold, and 170 make 510, which fits. A count of characters would accept both.
std::string threeByteChars(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += "\u20AC";  // € is three bytes in UTF-8
  return s;
}

struct StateCase {
  const char* name;
  const char* key;
  json::Value value;  // null kind with `remove` set drops the key
  bool remove;
  bool accepted;
};

// Lengths are probed on both sides of each limit, 512 and 513 bytes for id, 4096 and 4097 for
// name. An empty name passes although an empty id does not. A revision may be written as 2.0,
// since its value is whole, but 2.5 is refused.
TEST(DocumentStateTest, fieldRulesDecideAcceptance) {
  const StateCase cases[] = {
      {"empty id", "id", "", false, false},
      {"id of 512 bytes", "id", json::Value(std::string(512, 'i')), false, true},
      {"id of 513 bytes", "id", json::Value(std::string(513, 'i')), false, false},
      {"id of 171 three-byte characters", "id", json::Value(threeByteChars(171)), false, false},
      {"id of 170 three-byte characters", "id", json::Value(threeByteChars(170)), false, true},
      {"id not a text", "id", 12, false, false},
      {"id missing", "id", nullptr, true, false},
      {"empty name", "name", "", false, true},
      {"name of 4096 bytes", "name", json::Value(std::string(4096, 'n')), false, true},
      {"name of 4097 bytes", "name", json::Value(std::string(4097, 'n')), false, false},
      {"name missing", "name", nullptr, true, false},
      {"revision -1", "revision", -1, false, false},
      {"revision 0", "revision", 0, false, true},
      {"revision 2.0", "revision", 2.0, false, true},
      {"revision 2.5", "revision", 2.5, false, false},
      {"revision as text", "revision", "1", false, false},
      {"revision as Boolean", "revision", true, false, false},
      {"dirty as number", "dirty", 1, false, false},
      {"dirty missing", "dirty", nullptr, true, false},
  };
  for (const auto& c : cases) {
    json::Object state = validState();
    if (c.remove) {
      state.erase(c.key);
    } else {
      state[c.key] = c.value;
    }
    EXPECT_EQ(DocumentState::from(state).has_value(), c.accepted) << c.name;
  }
}

TEST(DocumentStateTest, readsFieldsAndDefaultsOptionalOnes) {
  auto s = DocumentState::from(validState());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->id, "doc");
  EXPECT_EQ(s->name, "Board");
  EXPECT_EQ(s->revision, 3);
  EXPECT_TRUE(s->dirty);
  EXPECT_FALSE(s->menu);
  EXPECT_FALSE(s->placeholder);

  auto withPlaceholder = validState();
  // Text is not taken for true, and it does not refuse the state either.
  withPlaceholder["placeholder"] = "yes";
  EXPECT_FALSE(DocumentState::from(withPlaceholder)->placeholder);
  withPlaceholder["placeholder"] = true;
  EXPECT_TRUE(DocumentState::from(withPlaceholder)->placeholder);
  EXPECT_FALSE(DocumentState::from(json::Value(json::Array{})));

  EXPECT_FALSE(s->appearance);
  // Modes match by exact spelling, so "Dark" gives no mode, just as empty text and a number do.
  const std::pair<json::Value, std::optional<Appearance::Mode>> appearances[] = {
      {"system", Appearance::Mode::system}, {"light", Appearance::Mode::light}, {"dark", Appearance::Mode::dark},
      {"Dark", std::nullopt},               {"", std::nullopt},                 {1, std::nullopt},
  };
  for (const auto& [value, mode] : appearances) {
    auto withAppearance = validState();
    withAppearance["appearance"] = value;
    auto parsed = DocumentState::from(withAppearance);
    ASSERT_TRUE(parsed) << "an appearance never refuses the state";
    EXPECT_EQ(parsed->appearance, mode) << json::serialize(value);
  }
}

TEST(DocumentStateTest, invalidMenuIsDroppedWithoutRefusingTheState) {
  // The limit counts entries before duplicates collapse: seventeen times "grid" is refused
  // although the set would hold one id, while sixteen are kept and end as the single "grid".
  json::Array seventeen;
  for (int i = 0; i < 17; ++i) seventeen.emplace_back("grid");
  json::Array sixteen;
  for (int i = 0; i < 16; ++i) sixteen.emplace_back("grid");
  // These copies depart from a valid menu by one key each, so the verdict on a case rests on that
  // key alone.
  auto missingUndo = menu({});
  missingUndo.erase("undo");
  auto numericRedo = menu({});
  numericRedo["redo"] = 0;
  auto dialogText = menu({});
  dialogText["dialog"] = "yes";
  auto dialogUp = menu({});
  dialogUp["dialog"] = true;

  struct MenuCase {
    const char* name;
    json::Value menu;
    bool kept;
  };
  const MenuCase cases[] = {
      {"seventeen repetitions", menu(seventeen), false},
      {"sixteen repetitions", menu(sixteen), true},
      {"id outside the checkable set", menu({"grid", "copy"}), false},
      {"checked holds a number", menu({"grid", 3}), false},
      {"checked not an array", json::Object{{"undo", true}, {"redo", true}, {"selection", true}, {"editing", true},
                                            {"checked", "grid"}},
       false},
      {"undo missing", missingUndo, false},
      {"redo as number", numericRedo, false},
      {"dialog as text", dialogText, false},
      {"dialog up", dialogUp, true},
      {"menu not an object", json::Array{}, false},
      {"every checkable id", menu({"grid", "snap", "rulers", "outlines", "frame-names", "section-names",
                                   "canvas-scrollbars", "overview-minimap", "live-context-blocked"}),
       true},
  };
  for (const auto& c : cases) {
    auto state = validState();
    state["menu"] = c.menu;
    auto parsed = DocumentState::from(state);
    // The state must survive even where the menu is dropped, hence the separate check before the
    // menu is looked at.
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(parsed->menu.has_value(), c.kept) << c.name;
  }

  auto state = validState();
  state["menu"] = menu(sixteen);
  auto parsed = DocumentState::from(state);
  EXPECT_EQ(parsed->menu->checked, (std::set<std::string>{"grid"}));
  EXPECT_TRUE(parsed->menu->undo);
  EXPECT_TRUE(parsed->menu->selection);
  EXPECT_FALSE(parsed->menu->redo);
  EXPECT_FALSE(parsed->menu->dialog) << "a report without the field has no dialog up";
  state["menu"] = dialogUp;
  EXPECT_TRUE(DocumentState::from(state)->menu->dialog);
}

TEST(DocumentStateTest, checkableCommandsAreTheNineCheckMarkIds) {
  // The menu case above accepts nine distinct ids, so a size of nine means they are the entire
  // set. A new checkable id fails here until the count is raised.
  EXPECT_EQ(checkableCommands().size(), 9u);
  EXPECT_TRUE(checkableCommands().contains("live-context-blocked"));
  EXPECT_FALSE(checkableCommands().contains("copy"));
}

}  // namespace
}  // namespace zorla
