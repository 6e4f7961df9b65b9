// The standard run over a fake page that answers its scripts the way the
// editor does, with the real menu model, command routing and key equivalents.
#include <gtest/gtest.h>

#include <deque>

#include "main/bridge/PageError.h"
#include "main/menus/MenuModel.h"
#include "main/menus/MenuTables.h"
#include "main/selftest/SmokeMenus.h"
#include "main/selftest/StandardSmokeScripts.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
namespace Scripts = StandardSmokeScripts;

// U+F702 and U+F703 in UTF-8, the private-use characters that AppKit uses for the left and right
// arrow keys.
const std::string kLeft = "\xEF\x9C\x82";
const std::string kRight = "\xEF\x9C\x83";
// The Command bit 0x100000 together with the Option bit 0x80000.
constexpr std::uint32_t kOptionCommand = 0x180000;
constexpr std::uint32_t kCommand = 0x100000;
constexpr std::uint32_t kShift = 0x20000;

// The editor page as far as the standard run sees it: a camera with a jump
// history, the Find dialog, and the capability report.
struct FakeEditorPage {
  std::string camera = "translate(170 176.5) scale(1)";
  std::vector<std::string> back;
  std::vector<std::string> forward;
  // This flag and the next are fault switches. With zoomMoves off, zoom-in is still recorded but
  // changes neither the camera nor the history.
  bool zoomMoves = true;
  // When set, each camera change calls reportDirty, which must have been assigned by then;
  // StandardRun does so in its constructor.
  bool cameraMarksDirty = false;
  int buttons = 53;
  bool dialog = false;
  bool queryFocused = false;
  bool querySelected = false;
  std::vector<std::string> commands;
  // What the page reports when it changes its dirty state.
  std::function<void(bool)> reportDirty;

  // Moves one step through the history: the current camera goes onto one stack and the top of the
  // other replaces it. Swapping the arguments reverses the direction. After a zoom, going back
  // restores scale(1) and leaves scale(1.25) on the forward stack. An empty source changes nothing
  // and reports nothing.
  void jump(std::vector<std::string>& from, std::vector<std::string>& to) {
    if (from.empty()) return;
    to.push_back(camera);
    camera = from.back();
    from.pop_back();
    if (cameraMarksDirty) reportDirty(true);
  }

  void command(const std::string& id) {
    // Recorded before anything is decided, so the list also shows commands that have no effect on
    // this page.
    commands.push_back(id);
    if (id == "zoom-in" && zoomMoves) {
      back.push_back(camera);
      // A fresh move ends the forward branch, so next-viewport works only after previous-viewport.
      forward.clear();
      camera = "translate(90 126.5) scale(1.25)";
      if (cameraMarksDirty) reportDirty(true);
    }
    if (id == "previous-viewport") jump(back, forward);
    if (id == "next-viewport") jump(forward, back);
    if (id == "text-find") {
      dialog = true;
      queryFocused = true;
      querySelected = true;
    }
  }

  // Scripts that keep looking for up to five seconds before they give up.
  static bool polls(const std::string& body) {
    return body.starts_with("const expected=") || body == Scripts::kQueryFocus;
  }

  // Answers a script by recognising its text: fixed scripts by equality, scripts with inserted
  // values by their opening words. A script it doesn't know fails with its first 40 characters, so
  // a changed script shows up in the run's error text.
  PageResult run(const std::string& body) {
    // Wrapping the value keeps a JSON null apart from an absent result.
    auto value = [](json::Value v) { return PageResult(std::optional<json::Value>(std::move(v))); };
    auto fails = [](std::string message) { return PageResult(pageScriptError("Error: " + message)); };
    if (body.starts_with("!!document.activeElement")) return value(false);
    if (body.starts_with("window.__studioCommand(")) {
      // The id is the text between the first pair of quotes: window.__studioCommand("zoom-in")
      // gives zoom-in.
      auto start = body.find('"') + 1;
      command(body.substr(start, body.find('"', start) - start));
      return value(nullptr);
    }
    if (body == Scripts::kCanvasMount) return value(json::Value(camera));
    if (body.starts_with("const expected=")) {
      auto comma = body.find(",equal=");
      // 15 is the length of "const expected=", so what lies between it and ",equal=" is the
      // expected camera as a JSON string.
      auto expected = json::parseFragment(std::string_view(body).substr(15, comma - 15));
      // The 7 skips ",equal=". True asks for the expected camera, false for any other one. If the
      // camera is still at scale(1) and the script holds that value with equal=false, the check
      // fails, as it does when a zoom didn't move.
      bool equal = body.compare(comma + 7, 4, "true") == 0;
      // The page would poll for five seconds; this camera never moves by itself.
      if (expected && ((camera == expected->as_string()) == equal)) return value(json::Value(camera));
      return fails("Native camera command did not settle");
    }
    if (body == Scripts::kQueryFocus) {
      return dialog && queryFocused ? value(true) : fails("Native Find did not focus query");
    }
    if (body == Scripts::kMoveFocusAway) {
      // Focus and selection are both lost here, so the next focus check passes only if a repeated
      // Command-F has set them again.
      queryFocused = false;
      querySelected = false;
      return value(true);
    }
    if (body == Scripts::kSelectionAndEscape) {
      // The dialog closes only if the query was selected; a failed check leaves it open.
      if (!querySelected) return fails("Find query not selected");
      dialog = false;
      return value(true);
    }
    if (body == Scripts::kReport) {
      // 50 buttons is the lowest passing count, so 53 passes and 49 fails.
      if (buttons < 50) return fails("Native smoke check failed");
      json::Object report{{"videoMp4", false}, {"videoWebM", true},  {"canvasCapture", true},
                          {"title", "Untitled — Zorla"}, {"buttons", buttons}, {"bridge", true},
                          {"features", 1214},         {"googleFonts", 1908}, {"installedFonts", 3}};
      // The page answers with JSON text inside a string value, not with an object, so the report
      // has to be parsed again.
      return value(json::Value(json::serialize(report)));
    }
    return fails("unexpected script " + body.substr(0, 40));
  }
};

struct StandardRun {
  StandardRun() : f({"zorla", "--smoke-test"}) {
    f.launch();
    // The callback keeps a pointer to this object, so a StandardRun must stay where it was built.
    // It posts a full state message for the same document, in which only the dirty flag varies.
    page.reportDirty = [this](bool dirty) {
      f.post(f.window(), json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-1", "Board", dirty)}});
    };
  }

  // Gives null if no top-level item has the title. addItems dereferences the result directly, so
  // it needs the View and Text menus to exist.
  std::shared_ptr<Menu> menu(std::string_view title) {
    for (const auto& item : f.studio->menus().mainMenu()->items()) {
      if (item->title == title) return item->submenu;
    }
    return nullptr;
  }

  // The items the editor bundle's tables give, added by hand.
  void addItems() {
    auto& studio = *f.studio;
    studio.menus().add(*menu("View"), "Previous View", "previous-viewport", kLeft, kOptionCommand);
    studio.menus().add(*menu("View"), "Next View", "next-viewport", kRight, kOptionCommand);
    studio.menus().add(*menu("View"), "Find Selection on Canvas", "find-selection", "f", kOptionCommand);
    studio.menus().add(*menu("Text"), "Find…", "text-find", "f", kCommand);
  }

  // Declares the page ready, then plays the page until nothing is pending.
  void run() {
    f.makeReady(f.window(), StudioFixture::state("doc-1"));
    auto& calls = f.web().calls();
    // The limit ends the loop even if a script were put back again and again.
    for (int guard = 0; guard < 1000; ++guard) {
      // Queued work runs first because it may add page calls; only when none remain after it is
      // the page finished.
      f.queue.runUntilIdle();
      if (calls.empty()) break;
      // Taken off the list before it is played, since its answer can lead the run to add further
      // calls.
      auto call = std::move(calls.front());
      calls.pop_front();
      auto result = page.run(call.body);
      // A waiting script polls: while something else is pending it may yet
      // see the change, so it answers after that.
      if (!result && page.polls(call.body) && !calls.empty()) {
        // Goes to the back of the list, so the other calls change the page before this one is
        // tried again. Once it is the only call left, nothing can change any more and its failure
        // is delivered.
        calls.push_back(std::move(call));
        continue;
      }
      if (call.done) call.done(std::move(result));
      // The run has ended, so scripts still waiting are not answered.
      if (f.app.exitStatus) break;
    }
    f.queue.advance(std::chrono::milliseconds(0));
  }

  json::Object report() {
    auto text = f.app.output;
    // The first newline must also be the last character, which means exactly one line. For empty
    // output both sides have the same value, and the parse check below fails instead.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    auto parsed = json::parse(std::string_view(text).substr(0, text.size() - 1));
    EXPECT_TRUE(parsed && parsed->is_object()) << text;
    return parsed && parsed->is_object() ? parsed->as_object() : json::Object{};
  }

  StudioFixture f;
  FakeEditorPage page;
};

TEST(StandardSmokeTest, passingRunReportsThePageObjectWithSevenAndFiveLabels) {
  StandardRun run;
  run.addItems();
  run.run();
  ASSERT_EQ(run.f.app.errors, "");
  EXPECT_EQ(run.f.app.exitStatus, 0) << "terminated after the report";
  auto report = run.report();
  EXPECT_EQ(report["nativeNavigation"], (json::Array{
      "native shortcut registered: previous-viewport", "native shortcut registered: next-viewport",
      "native shortcut registered: find-selection", "native Zoom in reaches renderer",
      "native Option-Command-Left restores camera", "native camera history keeps document dirty state",
      "native Option-Command-Right restores forward camera"}));
  EXPECT_EQ(report["nativeTextSearch"], (json::Array{
      "native Find uses Command-F only", "native Command-F opens focused text search",
      "repeated native Command-F refocuses query", "native Find selects query and closes with Escape",
      "native Find keeps document dirty state"}));
  EXPECT_EQ(report["features"], json::Value(1214));
  EXPECT_EQ(report["buttons"], json::Value(53));
  // The labels sit in two named lists inside the page's object, so the keys that other runs use
  // for theirs are absent.
  EXPECT_FALSE(report.contains("checks"));
  EXPECT_FALSE(report.contains("count"));
  // The key equivalents reached the page through the menu items.
  EXPECT_EQ(run.page.commands, (std::vector<std::string>{"zoom-in", "previous-viewport", "next-viewport",
                                                         "text-find", "text-find"}));
}

TEST(StandardSmokeTest, menuFaultsEndTheRunWithTheirOwnText) {
  struct Case {
    const char* name;
    std::function<void(StandardRun&)> setUp;
    std::string failure;
  };
  // Finds an item by its command id and skips items that have none. It gives null if nothing
  // matches, and the cases below use the result unchecked.
  auto item = [](StandardRun& r, const char* menu, std::string_view id) {
    for (const auto& i : r.menu(menu)->items()) {
      if (i->commandId() && *i->commandId() == id) return i;
    }
    return std::shared_ptr<MenuItem>();
  };
  // Each case spoils one property of a correct menu, so the failure text shows which check noticed
  // it. The ids and shortcuts are otherwise those of addItems.
  const Case cases[] = {
      {"Option-Command-Shift-Left is not Option-Command-Left",
       [&](StandardRun& r) { item(r, "View", "previous-viewport")->modifierMask = kOptionCommand | kShift; },
       "native shortcut registered: previous-viewport"},
      {"a title is no command id",
       [&](StandardRun& r) { item(r, "View", "previous-viewport")->representedObject = std::monostate{}; },
       "native navigation command registered"},
      {"another target",
       [&](StandardRun& r) { item(r, "View", "next-viewport")->target = nullptr; },
       "native shortcut registered: next-viewport"},
      {"another action",
       [&](StandardRun& r) { item(r, "View", "find-selection")->action = "openRecent:"; },
       "native shortcut registered: find-selection"},
      {"Find on Command-Shift-F", [&](StandardRun& r) { item(r, "Text", "text-find")->modifierMask = kCommand | kShift; },
       "native Find uses Command-F only"},
      {"no Find item", [&](StandardRun& r) { r.menu("Text")->removeItem(*item(r, "Text", "text-find")); },
       "native Text Find menu"},
      {"no View menu",
       [&](StandardRun& r) {
         auto& main = *r.f.studio->menus().mainMenu();
         for (const auto& i : main.items()) {
           // Leaves at once, because the removal changes the list being walked.
           if (i->title == "View") return main.removeItem(*i);
         }
       },
       "native View menu"},
  };
  for (const auto& c : cases) {
    StandardRun run;
    // The items must exist before setUp, which looks them up to change or remove them.
    run.addItems();
    c.setUp(run);
    run.run();
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: " + c.failure + "\n") << c.name;
    EXPECT_EQ(run.f.app.exitStatus, 1) << c.name;
    EXPECT_EQ(run.f.app.output, "") << c.name;
  }
}

TEST(StandardSmokeTest, pageFaultsEndTheRunWithThePagesMessage) {
  struct Case {
    const char* name;
    std::function<void(FakeEditorPage&)> setUp;
    std::string failureStart;
  };
  // Without zoom movement the camera still equals the value it should have left, so the
  // equal=false script fails. A camera that dirties the document is caught by the run's own check,
  // so that text is a label and ends its line.
  const Case cases[] = {
      {"zoom that does not move the camera", [](FakeEditorPage& p) { p.zoomMoves = false; },
       "Error: Native camera command did not settle in const expected=\"translate(170 176.5) scale(1)\",equal=false;"},
      {"camera commands that dirty the document", [](FakeEditorPage& p) { p.cameraMarksDirty = true; },
       "native camera history keeps document dirty state\n"},
      {"49 buttons", [](FakeEditorPage& p) { p.buttons = 49; },
       "Error: Native smoke check failed in const features=await fetch('./features.json')"},
  };
  for (const auto& c : cases) {
    StandardRun run;
    run.addItems();
    c.setUp(run.page);
    run.run();
    // Compares only the start, because a page error is followed by the text of the script that
    // failed.
    EXPECT_TRUE(run.f.app.errors.starts_with("Native smoke failed: " + c.failureStart)) << c.name << ": " << run.f.app.errors;
    EXPECT_EQ(run.f.app.exitStatus, 1) << c.name;
    EXPECT_EQ(run.f.app.output, "") << c.name;
  }
}

TEST(StandardSmokeTest, keyEquivalentsMatchTheWholeModifierSet) {
  StandardRun run;
  run.addItems();
  struct Case {
    char32_t character;
    std::uint32_t flags;
    bool handled;
  };
  // The same letter reaches two items: Command-F is Find, and Option-Command-F is Find Selection.
  // An added Shift or a missing Option matches neither arrow item, so a test for merely containing
  // the modifiers would fail here.
  const Case cases[] = {
      {SmokeMenus::kLeftArrow, kOptionCommand, true},
      {SmokeMenus::kLeftArrow, kOptionCommand | kShift, false},
      {SmokeMenus::kLeftArrow, kCommand, false},
      {U'f', kCommand, true},
      {U'f', kCommand | kShift, false},
      {U'f', kOptionCommand, true},
      {U'f', 0, false},
      {U'g', kCommand, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SmokeMenus::performKeyEquivalent(*run.f.run, KeyEquivalentEvent{c.character, 0, c.flags}), c.handled)
        << std::hex << static_cast<std::uint32_t>(c.character) << " / " << c.flags;
  }
}

TEST(StandardSmokeTest, editorBundleBindsTheCommandsTheRunChecks) {
  // Reads the editor's real command table from the source tree. The other tests add their items by
  // hand, and this one ties those keys and menus to the table.
  auto rows = MenuTables::readCommands(std::filesystem::path(ZORLA_SOURCE_DIR) / "editor" / "commands.json");
  struct Want {
    const char* id;
    const char* menu;
    std::string key;
    std::uint32_t mask;
  };
  const Want wants[] = {{"previous-viewport", "View", kLeft, kOptionCommand},
                        {"next-viewport", "View", kRight, kOptionCommand},
                        {"find-selection", "View", "f", kOptionCommand},
                        {"text-find", "Text", "f", kCommand}};
  for (const auto& w : wants) {
    // Both id and menu must match, so a command listed only under another menu counts as missing.
    auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.id == w.id && r.menu == w.menu; });
    // Stops the test here, because the next check dereferences the row.
    ASSERT_NE(row, rows.end()) << w.id;
    // The stored shortcut is turned into a key and a modifier mask before comparing; for text-find
    // that is "f" with 0x100000.
    EXPECT_EQ(StudioMenus::accelerator(row->shortcut), std::make_pair(w.key, w.mask)) << w.id;
  }
}

}  // namespace
}  // namespace zorla
