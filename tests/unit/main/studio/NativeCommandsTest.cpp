// Native commands, and the enabling and check marks of Studio's items.
#include <gtest/gtest.h>

#include "main/window/DocumentWindow.h"
#include "tests/unit/main/MenuFixture.h"

namespace zorla {
namespace {

using testing::MenuFixture;

// Builds the menu part of the state that the page posts. "checked" lists the ids of the items that
// carry a check mark; an item not listed is unchecked.
json::Object menuState(bool undo, bool redo, bool selection, bool editing, json::Array checked = {}) {
  return json::Object{{"undo", undo}, {"redo", redo}, {"selection", selection}, {"editing", editing},
                      {"checked", std::move(checked)}};
}

// What the active window looks like for one row of the validation table.
struct Window {
  // The defaults describe a ready window with a saved, clean document, no history and no
  // selection. Each variant changes only what its rows are about.
  bool ready = true;
  // False means that the page has not posted any state yet. dirty and menu then have no effect,
  // since both travel in that message.
  bool reported = true;
  // Without a value the state is posted with no menu part, which is different from a menu whose
  // flags are all false.
  std::optional<json::Object> menu = menuState(false, false, false, false);
  bool dirty = false;
  bool file = true;
  bool shareLive = false;
  bool delivering = false;
  bool sampling = false;
};

// One row: the item's id, the window it is validated on, and the expected result. No window means
// the application is not launched, and no state means that the item's check mark must stay
// untouched.
struct Case {
  const char* name;
  std::string id;
  std::optional<Window> window;
  bool enabled;
  std::optional<int> state;
};

// Brings a fresh fixture into the situation that a row describes. The order matters: the launch
// creates the window, the posted messages fill its session, and only then are the remaining parts
// set by hand.
class Validation {
 public:
  explicit Validation(const Case& c) {
    if (!c.window) return;
    f.launch();
    auto& w = f.window();
    const Window& spec = *c.window;
    if (spec.reported) {
      auto state = MenuFixture::state("doc-1", "Board", spec.dirty);
      if (spec.menu) state["menu"] = *spec.menu;
      auto answer = f.post(json::Object{{"type", "state"}, {"state", state}});
      EXPECT_TRUE(answer->value) << answer->error;
      if (spec.ready) {
        EXPECT_TRUE(f.post(json::Object{{"type", "ready"}})->value);
      }
    }
    // A page that is ready but has reported nothing can't be reached through the messages above,
    // so the flag is set directly.
    if (spec.ready && !spec.reported) w.setReady(true);
    // Works on a copy and puts it back whole, so what the posted state has stored in the session
    // is kept.
    auto session = w.session();
    if (spec.file) session.file = "/projects/board.ixa";
    session.shareLive = spec.shareLive;
    w.setSession(session);
    w.delivery().setDelivering(spec.delivering);
    w.colors().setColorSampling(spec.sampling);
  }
  MenuFixture f{"[]"};
};

// Each case's item validated on its own window: enabled, and its check state
// (7, an impossible value, when the validation must leave it alone).
template <std::size_t N>
void expectValidation(const Case (&cases)[N]) {
  for (const auto& c : cases) {
    // Every row gets its own fixture, so no session, delivery or sampling state carries over to
    // the next.
    Validation v(c);
    MenuItem item(c.id, "menuAction:", "");
    item.representedObject = c.id;
    item.state = 7;
    // The validator changes the item it is given, so the check mark has to be read after this
    // call.
    EXPECT_EQ(v.f.studio->menus().validateMenuItem(item), c.enabled) << c.name;
    EXPECT_EQ(item.state, c.state.value_or(7)) << c.name;
  }
}

TEST(NativeCommandsTest, validationTable) {
  Window ready;
  Window notReady = ready;
  notReady.ready = false;
  // This variant is unreported as well, so it stands for a window whose page has not loaded at
  // all.
  notReady.reported = false;
  Window noMenu = ready;
  noMenu.menu.reset();
  Window noFile = ready;
  noFile.file = false;
  Window dirty = ready;
  dirty.dirty = true;
  Window dirtyNoFile = dirty;
  dirtyNoFile.file = false;
  Window unreported = ready;
  unreported.reported = false;
  Window delivering = ready;
  delivering.delivering = true;
  Window sampling = ready;
  sampling.sampling = true;
  Window sharing = ready;
  sharing.shareLive = true;
  Window sharingNotReady = notReady;
  sharingNotReady.shareLive = true;
  Window blocked = sharing;
  // This id is sent in the list of check marks, yet it acts as a block: the live context item is
  // disabled and still keeps its own check mark from the session.
  blocked.menu = menuState(false, false, false, false, {"live-context-blocked"});
  Window selected = ready;
  selected.menu = menuState(true, false, true, false, {"grid", "snap"});
  Window editing = ready;
  // Undo and selection are both false here, so the enabled "editing" rows owe their result to the
  // editing flag alone.
  editing.menu = menuState(false, false, false, true, {"grid"});

  const Case cases[] = {
      // No window at all.
      {"print, no window", "native-print", std::nullopt, false, {}},
      {"share png, no window", "native-share-png", std::nullopt, false, {}},
      {"versions, no window", "native-browse-versions", std::nullopt, false, {}},
      {"sampler, no window", "native-sample-color", std::nullopt, false, {}},
      {"revert, no window", "native-revert", std::nullopt, false, {}},
      {"live context, no window", "native-live-context", std::nullopt, false, 0},
      {"guide, no window", "native-guide", std::nullopt, true, {}},
      {"undo, no window", "undo", std::nullopt, true, {}},
      {"grid, no window", "grid", std::nullopt, true, {}},
      // Print and share.
      {"print, ready", "native-print", ready, true, {}},
      {"print, not ready", "native-print", notReady, false, {}},
      {"print, delivering", "native-print", delivering, false, {}},
      {"share, delivering", "native-share", delivering, false, {}},
      {"share project, delivering", "native-share-project", delivering, false, {}},
      {"an id merely starting with native-share", "native-sharex", delivering, false, {}},
      {"an id merely starting with native-share, ready", "native-sharex", ready, true, {}},
      // Versions, revert and the sampler.
      {"versions with a file", "native-browse-versions", ready, true, {}},
      {"versions without a file", "native-browse-versions", noFile, false, {}},
      {"revert a clean document", "native-revert", ready, false, {}},
      {"revert a dirty document with a file", "native-revert", dirty, true, {}},
      {"revert without a file", "native-revert", dirtyNoFile, false, {}},
      {"revert before the first state", "native-revert", unreported, false, {}},
      {"sampler", "native-sample-color", ready, true, {}},
      {"sampler while one runs", "native-sample-color", sampling, false, {}},
      // Live context: the check mark follows the session even when disabled.
      {"live context, sharing but not ready", "native-live-context", sharingNotReady, false, 1},
      {"live context without a file", "native-live-context", noFile, false, 0},
      {"live context sharing", "native-live-context", sharing, true, 1},
      {"live context blocked by the page", "native-live-context", blocked, false, 1},
      {"live context before any menu state", "native-live-context", noMenu, true, 0},
      // Editor commands follow the page's menu state.
      {"undo without history", "undo", ready, false, {}},
      {"undo with history", "undo", selected, true, {}},
      {"redo without history", "redo", selected, false, {}},
      {"copy without a selection", "copy", ready, false, {}},
      {"copy with a selection", "copy", selected, true, {}},
      {"group without a selection", "group", ready, false, {}},
      {"select-all without a selection", "select-all", ready, true, {}},
      {"grid checked", "grid", selected, true, 1},
      {"rulers unchecked", "rulers", selected, true, 0},
      {"without a menu state everything goes to the page", "copy", noMenu, true, {}},
      {"editing: copy", "copy", editing, true, {}},
      {"editing: undo", "undo", editing, true, {}},
      {"editing: group", "group", editing, true, {}},
      {"editing: the check mark is still set", "grid", editing, true, 1},
  };
  expectValidation(cases);
}

// A modal dialog of the page keeps every command that would reach or export
// the document behind it disabled; a text field in the dialog keeps its own
// text commands, and commands that open other windows stay.
TEST(NativeCommandsTest, aPageDialogDisablesWhatWouldActBehindIt) {
  // Everything that normally enables a command is switched on: unsaved changes, a file, history
  // both ways and a selection. A disabled row can therefore only be due to the dialog.
  auto withDialog = [](bool editing) {
    Window w;
    w.dirty = true;
    w.menu = menuState(true, true, true, editing, {"grid"});
    (*w.menu)["dialog"] = true;
    return w;
  };
  const Window dialog = withDialog(false);
  const Window dialogField = withDialog(true);
  // A dialog flag of false must act like no flag at all, which is how the commands come back after
  // the dialog closes.
  Window noDialog = dialog;
  (*noDialog.menu)["dialog"] = false;
  const Case cases[] = {
      {"undo", "undo", dialog, false, {}},
      {"copy", "copy", dialog, false, {}},
      {"paste", "paste", dialog, false, {}},
      {"group", "group", dialog, false, {}},
      {"a tool", "insert-rectangle", dialog, false, {}},
      {"an export", "export-png", dialog, false, {}},
      {"save", "save", dialog, false, {}},
      {"another dialog", "about", dialog, false, {}},
      {"the grid keeps its check mark", "grid", dialog, false, 1},
      {"print", "native-print", dialog, false, {}},
      {"share", "native-share-png", dialog, false, {}},
      {"versions", "native-browse-versions", dialog, false, {}},
      {"revert", "native-revert", dialog, false, {}},
      {"live context", "native-live-context", dialog, false, 0},
      {"the sampler stays", "native-sample-color", dialog, true, {}},
      {"the guide stays", "native-guide", dialog, true, {}},
      {"a new window", "new", dialog, true, {}},
      {"open", "open", dialog, true, {}},
      {"reopen closed", "reopen-closed", dialog, true, {}},
      {"field: undo", "undo", dialogField, true, {}},
      {"field: paste", "paste", dialogField, true, {}},
      {"field: select all", "select-all", dialogField, true, {}},
      {"field: copy as PNG", "copy-as-png", dialogField, false, {}},
      {"field: group", "group", dialogField, false, {}},
      {"field: an export", "export-svg", dialogField, false, {}},
      {"closed again: undo", "undo", noDialog, true, {}},
      {"closed again: revert", "native-revert", noDialog, true, {}},
      {"closed again: an export", "export-png", noDialog, true, {}},
  };
  expectValidation(cases);
}

// The first item carries a path where a command id would be, and the second carries nothing.
// Neither can be looked up as a command, so neither may be disabled.
TEST(NativeCommandsTest, itemsWithoutACommandIdAreAlwaysEnabled) {
  MenuFixture f("[]");
  MenuItem none("Version", "restoreVersion:", "");
  none.representedObject = std::filesystem::path("/versions/1");
  EXPECT_TRUE(f.studio->menus().validateMenuItem(none));
  MenuItem nothing("Nothing", "menuAction:", "");
  EXPECT_TRUE(f.studio->menus().validateMenuItem(nothing));
}

TEST(NativeCommandsTest, selectionCommandsAreTheFortySevenThatNeedASelection) {
  const auto& commands = Studio::selectionCommands();
  // The exact count makes any added or removed command show up here, even one that the samples
  // below don't name.
  EXPECT_EQ(commands.size(), 47u);
  for (const char* id : {"cut", "copy", "copy-as-png", "group", "mask-luminance", "find-selection", "bottom"}) {
    EXPECT_TRUE(commands.contains(id)) << id;
  }
  for (const char* id : {"select-all", "paste", "undo", "zoom-in"}) EXPECT_FALSE(commands.contains(id)) << id;
}

TEST(NativeCommandsTest, nativeCommandsRunTheirServiceOnTheActiveWindow) {
  struct Row {
    const char* id;
    const char* service;
  };
  const Row rows[] = {
      {"native-browse-versions", "browse-versions"},
      {"native-revert", "revert"},
  };
  MenuFixture f("[]");
  // Without a window every native id is still answered, and nothing runs.
  for (const auto& row : rows) EXPECT_TRUE(f.studio->nativeCommand(row.id)) << row.id;
  // Being answered and being run are two things: nativeCommand returns true for its own ids even
  // when there is no window to act on.
  EXPECT_TRUE(f.native.calls.empty());

  f.launch();
  for (const auto& row : rows) {
    // Cleared for each row, so the single call expected below belongs to this command.
    f.native.calls.clear();
    // Through the router, as a menu item would send it.
    f.studio->command(row.id);
    // A hard stop, because the next lines read the first entry.
    ASSERT_EQ(f.native.calls.size(), 1u) << row.id;
    EXPECT_EQ(f.native.calls[0].service, row.service);
    EXPECT_EQ(f.native.calls[0].window, &f.window());
  }
  // Not native: the router passes them on.
  for (const char* id : {"copy", "native-sharex", "native", "Native-print"}) {
    // Matching is by whole id and exact case: a longer id, a bare "native" and a capital letter
    // are all left to the router.
    EXPECT_FALSE(f.studio->nativeCommand(id)) << id;
  }
}

TEST(NativeCommandsTest, theGuideOpensWithoutAWindowAndReportsFailure) {
  MenuFixture f("[]");
  EXPECT_TRUE(f.studio->nativeCommand("native-guide"));
  // The opening and its outcome pass through the queue, so nothing can be checked before it has
  // run dry.
  f.queue.runUntilIdle();
  ASSERT_EQ(f.actions.opened.size(), 1u);
  EXPECT_TRUE(f.actions.opened[0].starts_with("https://"));
  // Success is silent; only a failure puts up a sheet.
  EXPECT_TRUE(f.sheets.shown.empty());

  // From now on the fake opener reports this error. The alert is expected to lead with its own
  // message, not with the error's text.
  f.actions.openFailure = Error::own("No application could open the page.", 1);
  f.studio->command("native-guide");
  f.queue.runUntilIdle();
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to open the guide");
}

// The total is the title, one tab and the label, and the grey part starts right after the tab.
// "Flip It" with "⇧H" gives 7 + 1 + 2 = 10, with the label at 8. U+1D417 takes two UTF-16 units,
// so that label counts 3 and the total is 11. Counting bytes or whole characters would shift the
// grey range.
TEST(NativeCommandsTest, shortcutLabelsCountUtf16Units) {
  struct Case {
    std::string title;
    std::string label;
    std::size_t length;
    std::size_t location;
    std::size_t grey;
  };
  const Case cases[] = {
      {"Flip It", "⇧H", 10, 8, 2},
      {"Flip It", "⇧\U0001D417", 11, 8, 3},
      {"Ünïcödé", "R", 9, 8, 1},
      {"", "⌥A", 3, 1, 2},
  };
  for (const auto& c : cases) {
    MenuItem item(c.title, "menuAction:", "");
    StudioMenus::shortcutLabel(item, c.label);
    // A hard stop, since the checks below look inside the optional value.
    ASSERT_TRUE(item.attributedTitle);
    EXPECT_EQ(item.attributedTitle->string, c.title + "\t" + c.label);
    EXPECT_EQ(item.attributedTitle->length, c.length) << c.title << c.label;
    EXPECT_EQ(item.attributedTitle->secondaryLocation, c.location) << c.title << c.label;
    EXPECT_EQ(item.attributedTitle->secondaryLength, c.grey) << c.title << c.label;
    EXPECT_EQ(item.attributedTitle->tabStop, 310);
    // The shortcut is shown as text only. The item gets no key equivalent, so the menu itself does
    // not react to the key.
    EXPECT_EQ(item.keyEquivalent, "");
  }
}

}  // namespace
}  // namespace zorla
