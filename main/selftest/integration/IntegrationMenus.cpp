// Integration steps 1 to 3: the menu bar's structure and its items reaching
// the page, the command table's shortcuts against the menus built from it,
// and menu enabling and check marks following the page's menu state.
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/studio/SystemMenuResponder.h"
#include "main/selftest/integration/IntegrationFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/BoundedFile.h"
#include "projectmodel/Json.h"

namespace zorla {

namespace {

// Compared for equality in step 1, so an extra or missing modifier on the item fails the check.
constexpr std::uint32_t kOptionCommand = MenuModifier::kOption | MenuModifier::kCommand;
constexpr std::uint32_t kControlCommand = MenuModifier::kControl | MenuModifier::kCommand;
// Used as a bit test rather than for equality: a binding counts as modified if it has Control,
// Command or both. Option or Shift alone gives zero, so such a binding is treated like plain
// typing.
constexpr std::uint32_t kModified = MenuModifier::kControl | MenuModifier::kCommand;
// Upper limit of 4194304 bytes passed to the bounded read of the command table.
constexpr std::size_t kMaxCommandTable = 4 * 1024 * 1024;

// The comma means either selector, and the first match in document order is clicked. The script
// returns true even when nothing matched, so the later wait on kDialogGone is what shows that the
// dialog closed.
constexpr const char* kCloseDialog =
    "const target=document.querySelector('[role=dialog] [aria-label=\"Close dialog\"], [role=dialog] button');"
    "if(target)target.click();return true;";
constexpr const char* kDialogShown = "document.querySelector('[role=dialog]')";
constexpr const char* kDialogGone = "!document.querySelector('[role=dialog]')";

// Null until the window has a state that carries a menu part. The pointer reaches into the
// window's own state, so callers ask again at each use instead of keeping it across a wait.
const MenuState* menuState(const DocumentWindow& window) {
  const auto& state = window.state();
  return state && state->menu ? &*state->menu : nullptr;
}

using integration::Next;
using integration::resume;
using integration::script;
using integration::Then;
using integration::when;
using integration::WindowPtr;

// False both for an empty selection and for a window with no menu state yet. A test for "nothing
// selected" must therefore check menuState as well, as integrationMenuState does.
bool selected(const DocumentWindow& w) { return menuState(w) && menuState(w)->selection; }
// Also false while no state exists, which is why the undo step tests state() beside it.
bool dirty(const DocumentWindow& w) { return w.state() && w.state()->dirty; }

// Opens the page dialog of `id` from `menu`, checks it showed, closes it.
void dialogCommand(SelfTestRun& studio, const WindowPtr& window, const char* menu, const char* id, std::string label,
                   Then then) {
  // A null menu ends the chain here: `then` is not called, so no later action runs.
  auto m = studio.integrationMenu(menu);
  if (!m) return;
  studio.invoke(*m, id);
  // The wait is the real test; by the time the callback runs the dialog has shown, and check(true)
  // just records the label. Label and continuation are captured by value because this function has
  // returned by then.
  studio.clipboardWait(*window, kDialogShown, resume(studio, window, [label, then](SelfTestRun& s, const WindowPtr& w) {
    if (!s.check(true, label)) return;
    script(s, w, kCloseDialog, [then](SelfTestRun& s2, const WindowPtr& w2) {
      s2.clipboardWait(*w2, kDialogGone, resume(s2, w2, then));
    });
  }));
}

// The five menu actions of step 1, one after another.
void actionHelp(SelfTestRun& studio, const WindowPtr& window, Next next) {
  // Last link of the chain that starts with About in integrationMenus; calling next() from here is
  // what completes step 1.
  dialogCommand(studio, window, "Help", "shortcuts", "native Help item reaches the editor",
                [next](SelfTestRun&, const WindowPtr&) { next(); });
}

void actionUndo(SelfTestRun& studio, const WindowPtr& window, Next next) {
  // The menu is dereferenced without a test because integrationMenus looked up all seven titles
  // before starting this chain.
  studio.invoke(*studio.integrationMenu("Edit"), "undo");
  // One undo must bring the document back to saved, since the group was the single edit made by
  // this chain. Without the state() test, a window lacking a state would count as saved.
  when(studio, window, "Edit Undo returns to saved", [](const DocumentWindow& w) { return w.state() && !dirty(w); },
       [next](SelfTestRun& s, const WindowPtr& w) {
         if (s.check(true, "native Edit Undo restores saved content")) actionHelp(s, w, next);
       });
}

// Needs the selection made by actionSelectAll, and a document that is still clean: if it were
// already dirty, the wait below would succeed before the group had any effect.
void actionGroup(SelfTestRun& studio, const WindowPtr& window, Next next) {
  studio.invoke(*studio.integrationMenu("Object"), "group");
  when(studio, window, "Object Group edit", dirty, [next](SelfTestRun& s, const WindowPtr& w) {
    if (s.check(true, "native Object Group edits the document")) actionUndo(s, w, next);
  });
}

void actionSelectAll(SelfTestRun& studio, const WindowPtr& window, Next next) {
  studio.invoke(*studio.integrationMenu("Edit"), "select-all");
  when(studio, window, "selection reaches native state", selected, [next](SelfTestRun& s, const WindowPtr& w) {
    if (s.check(true, "native Edit Select all reaches the editor")) actionGroup(s, w, next);
  });
}

// Step 3's items, looked up once.
struct StateItems {
  // The menus are kept beside their items because update() is called on the menu, while the
  // results are read from the items.
  std::shared_ptr<Menu> edit, view;
  std::shared_ptr<MenuItem> undo, redo, copy, grid;
};

// Select all has just run, so the script deselects first; otherwise Copy could be enabled by the
// selection and prove nothing about focus. The field is focused last, after the awaited deselect
// has finished.
void stateEditing(SelfTestRun& studio, const WindowPtr& window, const StateItems& items, Next next) {
  script(studio, window,
         "const input=document.createElement('input');input.id='zorla-menu-probe';"
         "document.body.appendChild(input);await window.__studioCommand('deselect');input.focus();return true;",
         [items, next](SelfTestRun& s, const WindowPtr& w) {
           when(s, w, "editing focus reaches native state",
                [](const DocumentWindow& d) { return menuState(d) && menuState(d)->editing; },
                [items, next](SelfTestRun& s2, const WindowPtr& w2) {
                  // The page's state has arrived, but the items are read only after the menu has
                  // been updated from it.
                  items.edit->update();
                  if (!s2.check(items.copy->enabled && items.undo->enabled,
                                "native text commands stay enabled while a field has focus")) {
                    return;
                  }
                  // Takes the probe field out again so the following steps meet the page without
                  // it. A failed check returns earlier, and then the run does not go on.
                  script(s2, w2, "document.getElementById('zorla-menu-probe').remove();return true;",
                         [next](SelfTestRun&, const WindowPtr&) { next(); });
                });
         });
}

// Sends the command straight to the page, as step 1 has already tried the Select all menu item.
// The script finishing does not mean the state has reached the window, hence the second wait.
void stateSelection(SelfTestRun& studio, const WindowPtr& window, const StateItems& items, Next next) {
  studio.command(*window, "select-all", resume(studio, window, [items, next](SelfTestRun& s, const WindowPtr& w) {
    when(s, w, "menu selection", selected, [items, next](SelfTestRun& s2, const WindowPtr& w2) {
      items.edit->update();
      if (s2.check(items.copy->enabled, "native Copy enables with a selection")) stateEditing(s2, w2, items, next);
    });
  }));
}

void stateGrid(SelfTestRun& studio, const WindowPtr& window, const StateItems& items, Next next) {
  // Remembered before the toggle, because the test is that the mark changed, whichever way it
  // started. If it starts off, before is false, the wait needs "grid" among the checked ids, and
  // the item's state must then be non-zero.
  bool before = items.grid->state != 0;
  studio.invoke(*items.view, "grid");
  when(studio, window, "grid check state",
       [before](const DocumentWindow& w) { return menuState(w) && menuState(w)->checked.contains("grid") == !before; },
       [items, before, next](SelfTestRun& s, const WindowPtr& w) {
         items.view->update();
         if (!s.check((items.grid->state != 0) != before, "native View check mark follows the canvas grid")) return;
         // The grid ends as it started.
         s.invoke(*items.view, "grid");
         // Goes on without waiting for the second toggle to come back; the remaining checks of
         // this step read the Edit menu, not View.
         stateSelection(s, w, items, next);
       });
}

}  // namespace

// The structure checks run synchronously and return at the first failure without calling next. The
// chain of menu actions starts only after all of them pass, and it calls next from its last
// callback.
void SelfTestRun::integrationMenus(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  for (const char* title : {"Zorla", "File", "Edit", "View", "Object", "Window", "Help"}) {
    if (!integrationMenu(title)) return;
  }
  // Checked by position, not by lookup. The size test comes first so that front() and the index
  // size - 2 are valid; with seven menus, Window must be at index 5 and Help at index 6.
  const auto& items = app().menus().mainMenu()->items();
  bool ordered = items.size() >= 2 && items.front()->title == "Zorla" && items.back()->title == "Help" &&
                 items[items.size() - 2]->title == "Window";
  if (!check(ordered, "native menu bar keeps application first, then Window and Help last")) return;

  auto appMenu = integrationMenu("Zorla");
  // The lookup keys are of two kinds: displayed titles such as "Hide Others", and command ids such
  // as "save-as" in the File list below.
  for (const char* key : {"About Zorla", "Preferences\u2026", "Services", "Hide Zorla", "Hide Others", "Show All",
                          "Quit Zorla"}) {
    if (!menuItem(*appMenu, key)) return;
  }
  // Compares menu objects, not titles: the submenu must be the very one the menu model holds as
  // its services menu.
  if (!check(menuItem(*appMenu, "Services")->submenu == app().menus().servicesMenu(),
             "native application menu has a system Services submenu")) {
    return;
  }
  if (!check(menuItem(*appMenu, "Hide Others")->modifierMask == kOptionCommand &&
                 menuItem(*appMenu, "Show All")->action == SystemMenuResponder::kShowAll,
             "native application menu has Hide Others and Show All")) {
    return;
  }
  auto file = integrationMenu("File");
  for (const char* key : {"new", "open", "save", "save-as", "export", "native-share", "native-print", "Open Recent",
                          "Revert To"}) {
    if (!menuItem(*file, key)) return;
  }
  // Looks at the key alone. That the binding also carries Control or Command is covered by the
  // walk over the whole menu bar in step 2.
  if (!check(menuItem(*file, "native-print")->keyEquivalent == "p" &&
                 menuItem(*file, "Revert To")->submenu == app().menus().versionMenu(),
             "native File menu has Print, Share, Open Recent and Revert To")) {
    return;
  }
  auto edit = integrationMenu("Edit");
  for (const char* key : {"undo", "redo", "cut", "copy", "copy-as-png", "paste", "select-all"}) {
    if (!menuItem(*edit, key)) return;
  }
  auto view = integrationMenu("View");
  for (const char* key : {"Show Tab Bar", "Enter Full Screen", "zoom-in", "grid"}) {
    if (!menuItem(*view, key)) return;
  }
  if (!check(menuItem(*view, "Enter Full Screen")->modifierMask == kControlCommand,
             "native View menu has full screen and tab bar controls")) {
    return;
  }
  auto windowMenu = integrationMenu("Window");
  for (const char* key : {"Minimize", "Zoom", "Show Previous Tab", "Show Next Tab", "Move Tab to New Window",
                          "Merge All Windows", "Close", "Bring All to Front"}) {
    if (!menuItem(*windowMenu, key)) return;
  }
  bool bringAll = false;
  for (const auto& item : windowMenu->items()) bringAll = bringAll || item->title == "Bring All to Front";
  // The menu must exist and be the same object as the one found in the menu bar; a second menu
  // with the same title would not do.
  if (!check(app().menus().windowsMenu() && app().menus().windowsMenu() == windowMenu && bringAll,
             "native Window menu is the system window list with tab commands")) {
    return;
  }
  auto help = integrationMenu("Help");
  bool helpOk = app().menus().helpMenu() && app().menus().helpMenu() == help;
  if (helpOk) {
    auto guide = menuItem(*help, "native-guide");
    if (!guide) return;
    // The guide item must target the menu model itself. The cast turns that object into the
    // responder type, so that both sides of the comparison are responder pointers.
    helpOk = guide->target == static_cast<MenuResponder*>(&app().menus());
  }
  if (!check(helpOk, "native Help menu is the system help menu with Zorla Guide")) return;

  // The actions, each through the menu as a person's choice, reaching the page.
  dialogCommand(*this, window, "Zorla", "about", "native application About item reaches the editor",
                [next](SelfTestRun& s, const WindowPtr& w) { actionSelectAll(s, w, next); });
}

void SelfTestRun::integrationAccelerators(std::function<void()> next) {
  // One error fills both slots of the read limits because the cause makes no difference here: a
  // failed read or parse leaves rows null and ends as "command registry".
  const Error unreadable{"command registry", 0};
  auto bytes = BoundedFile::read(app().resources() / "commands.json", {kMaxCommandTable, unreadable, unreadable});
  auto parsed = bytes ? json::parse(*bytes) : Result<json::Value>(unreadable);
  const json::Array* rows = parsed && parsed->is_array() ? &parsed->as_array() : nullptr;
  // The whole table is checked before any of it is used, so the as_array and as_string calls in
  // the second loop cannot meet another type. An empty table passes here and is stopped by the
  // counts further down.
  bool shaped = rows != nullptr;
  for (const auto& row : rows ? *rows : json::Array{}) {
    shaped = shaped && row.is_array();
    // Leaves before as_array would be called on a row that is not an array.
    if (!shaped) break;
    for (const auto& cell : row.as_array()) shaped = shaped && cell.is_string();
  }
  if (!shaped) return smokeFail("command registry");
  int bound = 0;
  int labelOnly = 0;
  for (const auto& value : *rows) {
    const auto& row = value.as_array();
    // Rows of another length are skipped, not failed. The four cells are the command id, its
    // title, the menu it belongs to and its shortcut label.
    if (row.size() != 4) continue;
    std::string id(row[0].as_string());
    std::string title(row[1].as_string());
    std::string menuName(row[2].as_string());
    std::string label(row[3].as_string());
    // Without a label there is no shortcut to show. Tools is not among the menu titles step 1
    // requires, and About and Preferences are looked for in the application menu there.
    if (label.empty() || id == "preferences" || id == "about" || menuName == "Tools") continue;
    auto menu = integrationMenu(menuName);
    if (!menu) return;
    auto item = menuItem(*menu, id);
    if (!item) return;
    // A shortcut may appear in two ways: as a real key binding, which needs Control or Command, or
    // as text after a tab in the item's title, with no key bound.
    if (!item->keyEquivalent.empty()) {
      ++bound;
      if ((item->modifierMask & kModified) == 0) return smokeFail("unmodified native binding: " + id);
    } else {
      if (!item->attributedTitle || item->attributedTitle->string != title + "\t" + label) {
        return smokeFail("missing shortcut label: " + id);
      }
      ++labelOnly;
    }
  }
  // The minimums are 31 bound and 16 label-only, so 40 and 15 would fail. They keep the step from
  // passing when the table is nearly empty or most rows were skipped.
  if (!check(bound > 30 && labelOnly > 15, "every native command shortcut shows " + std::to_string(bound) +
                                               " bound and " + std::to_string(labelOnly) +
                                               " label-only accelerators")) {
    return;
  }
  // Holds the first offending title and also serves as the stop signal for the recursion.
  std::string offender;
  // A std::function because the lambda calls itself. Unlike the loop above it visits every item in
  // the bar until one offends, including those that have no row in the command table.
  std::function<void(const Menu&)> walk = [&](const Menu& menu) {
    for (const auto& item : menu.items()) {
      if (!offender.empty()) return;
      if (item->submenu) walk(*item->submenu);
      // Tested again after the submenu, so that an offender found deeper down is not replaced by
      // its parent item.
      if (!offender.empty()) return;
      if (!item->keyEquivalent.empty() && (item->modifierMask & kModified) == 0) offender = item->title;
    }
  };
  if (app().menus().mainMenu()) walk(*app().menus().mainMenu());
  if (!offender.empty()) return smokeFail("single-key native binding would capture typing: " + offender);
  if (!check(true, "no native menu binding captures unmodified typing")) return;
  next();
}

void SelfTestRun::integrationMenuState(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  StateItems items;
  items.edit = integrationMenu("Edit");
  // View is looked up only if Edit was found, so the single test below covers both.
  items.view = items.edit ? integrationMenu("View") : nullptr;
  if (!items.view) return;
  if (!(items.undo = menuItem(*items.edit, "undo")) || !(items.redo = menuItem(*items.edit, "redo")) ||
      !(items.copy = menuItem(*items.edit, "copy")) || !(items.grid = menuItem(*items.view, "grid"))) {
    return;
  }
  // Step 1 used Select all, so the selection is cleared first to give Copy a known disabled start.
  script(*this, window, "await window.__studioCommand('deselect');return true;",
         [items, next](SelfTestRun& s, const WindowPtr& w) {
           when(s, w, "menu state clears selection", [](const DocumentWindow& d) { return menuState(d) && !selected(d); },
                [items, next](SelfTestRun& s2, const WindowPtr& w2) {
                  items.edit->update();
                  if (!s2.check(!items.copy->enabled, "native Copy disables without a selection")) return;
                  // The expected value is read from the page's state instead of being fixed, so
                  // the check holds whatever history step 1 left behind.
                  bool canRedo = menuState(*w2) && menuState(*w2)->redo;
                  if (!s2.check(items.redo->enabled == canRedo, "native Redo follows editor history")) return;
                  stateGrid(s2, w2, items, next);
                });
         });
}

}  // namespace zorla
