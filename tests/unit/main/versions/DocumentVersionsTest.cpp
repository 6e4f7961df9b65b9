// The versions of a window's saved file: their order, Revert To, handing a
// version or the saved file to the page, and the version browser.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "main/bridge/PageError.h"
#include "main/studio/WindowNativeServices.h"
#include "main/versions/VersionBrowser.h"
#include "main/versions/VersionDate.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/fakes/FakeVersionBrowserView.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/MenuFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {
namespace {

using Clock = std::chrono::system_clock;
using testing::MenuFixture;
using testing::TempFolder;

// Counts whole days from the clock's epoch, so a larger n is a newer version and day(3) lies
// exactly 24 hours after day(2). Equal n give equal time points, which the cases with tied dates
// depend on.
Clock::time_point day(int n) { return Clock::time_point(std::chrono::hours(24 * (20000 + n))); }

// Joins the JSON by hand without escaping, so id and name must not contain quotes or backslashes.
// With pages = 3 the list holds p0, p1 and p2 with commas between them; with 0 it stays empty and
// the text is still valid JSON.
std::string projectText(const std::string& id, const std::string& name, int pages = 1) {
  std::string list;
  for (int i = 0; i < pages; ++i) {
    if (i) list += ',';
    list += R"({"id":"p)" + std::to_string(i) + R"(","name":"Page","nodes":[]})";
  }
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":")" + name + R"(","pages":[)" + list +
         "]}";
}

class DocumentVersionsTest : public ::testing::Test {
 protected:
  // The services get the addresses of fixture members before openBoard launches the studio, so
  // everything built during the launch already finds the fake browser views.
  DocumentVersionsTest() {
    f.studio->services().versionBrowsers = &views;
    // The application's own services, as the desktop build has them.
    f.studio->services().nativeServices = &native;
  }

  // A launched studio whose window shows "doc-1", ready, saved as Board.ixa.
  void openBoard(bool dirty = false) {
    // The order matters: the window exists only after the launch, and makeReady gives the session
    // its document id. The file is then added to a copy of that session and handed back whole, so
    // the id and other fields survive.
    f.launch();
    f.makeReady(f.window(), MenuFixture::state("doc-1", "Board", dirty));
    auto session = f.window().session();
    session.file = saved;
    f.window().setSession(session);
    f.queue.runUntilIdle();
    // Calls made while setting up are dropped, so a test counts and indexes just what it triggers
    // itself.
    f.web().calls().clear();
  }

  // Versions of Board.ixa, each a file in the temporary folder.
  FileVersion keep(const std::string& name, const std::string& bytes, std::optional<Clock::time_point> when) {
    // The bytes really go to disk because restoring and previewing read the version's file;
    // listing and ordering get by with made-up paths.
    return FileVersion{dir.write(name, bytes), when};
  }

  // Picks the restore calls out of everything sent to the page and points into the port's own
  // list, so a test can answer one through its done callback. The result is a snapshot: fetch it
  // again after triggering another call, as the revert test does.
  std::vector<FakeWebPort::Call*> restoreCalls() {
    std::vector<FakeWebPort::Call*> calls;
    for (auto& call : f.web().calls()) {
      if (call.body == WindowVersions::kRestoreCall) calls.push_back(&call);
    }
    return calls;
  }

  // Declared before saved, whose initializer writes into this folder; members are built in
  // declaration order, so swapping the two would use the folder before it exists.
  TempFolder dir;
  std::filesystem::path saved = dir.write("Board.ixa", projectText("doc-1", "Board"));
  MenuFixture f;
  FakeVersionBrowserViews views;
  WindowNativeServices native;
};

// The expected titles are wall-clock texts, so the zone is pinned to UTC for the checks and put
// back at the end; otherwise the result would depend on the machine, and later tests in the
// process would inherit UTC.
TEST(VersionDateTest, aMediumDateAndShortTimeOrEarlierVersion) {
  const char* savedZone = std::getenv("TZ");
  // Copied into a string at once, because the pointer from getenv may no longer hold the old value
  // after setenv changes the variable.
  const std::string restore = savedZone ? savedZone : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  // 2026-12-16 13:25:40 and 2026-01-05 09:07 UTC, in the C locale's clock.
  EXPECT_EQ(VersionDate::title(Clock::time_point(std::chrono::seconds(1'797'427'540))), "Dec 16, 2026, 1:25 PM");
  // Day and hour lose their leading zero while the minute keeps it: 09:07 on the 5th reads "Jan 5"
  // and "9:07 AM". In the case above 13:25:40 becomes 1:25 PM, with the seconds dropped rather
  // than rounded up.
  EXPECT_EQ(VersionDate::title(Clock::time_point(std::chrono::seconds(1'767'604'020))), "Jan 5, 2026, 9:07 AM");
  EXPECT_EQ(VersionDate::title(std::nullopt), "Earlier version");
  // A variable that was absent is removed again instead of being left behind with a value, and the
  // tzset after it makes the C library take up the change.
  if (savedZone) {
    ::setenv("TZ", restore.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

// The sort has to be stable. Stored dates 2, 5, 2, 2 give the indexes 1, 0, 2, 3: the single
// newest moves to the front and the three equal ones stay as the store listed them. Undated
// versions go behind the dated ones, again in store order.
TEST_F(DocumentVersionsTest, versionsAreNewestFirstUndatedLastAndEqualDatesKeepTheStoresOrder) {
  struct Case {
    const char* name;
    std::vector<std::optional<Clock::time_point>> stored;
    std::vector<int> expected;  // indexes into stored
  };
  const std::optional<Clock::time_point> none;
  const Case cases[] = {
      {"newest first", {day(1), day(3), day(2)}, {1, 2, 0}},
      {"equal dates keep store order", {day(2), day(5), day(2), day(2)}, {1, 0, 2, 3}},
      {"undated last, in store order", {none, day(1), none, day(0)}, {1, 3, 0, 2}},
      {"none", {}, {}},
  };
  openBoard();
  for (const auto& c : cases) {
    std::vector<FileVersion> stored;
    // The path carries the stored index, so versions with equal or no dates can still be told
    // apart in the comparison.
    for (std::size_t i = 0; i < c.stored.size(); ++i) stored.push_back({"/v/" + std::to_string(i), c.stored[i]});
    f.versions.list(saved, stored);
    std::vector<FileVersion> expected;
    for (int i : c.expected) expected.push_back(stored[static_cast<std::size_t>(i)]);
    EXPECT_EQ(f.window().versions().systemVersions(), expected) << c.name;
  }
  // Taking the file out of the session is enough to empty the list, although the store still has
  // whatever was last listed for that path.
  auto session = f.window().session();
  session.file.reset();
  f.window().setSession(session);
  EXPECT_TRUE(f.window().versions().systemVersions().empty()) << "no file, no versions";
}

// With days 0 to 24 and one undated version stored, the menu ends at day 5. Days 4 to 0 and the
// undated one fall past the limit, which shows that the cut is made after sorting and not on the
// store's order.
TEST_F(DocumentVersionsTest, revertToListsTheTwentyNewestVersionsAfterTheSavedFileAndTheBrowser) {
  openBoard();
  std::vector<FileVersion> stored;
  for (int i = 0; i < 25; ++i) stored.push_back({"/v/" + std::to_string(i), day(i)});
  stored.push_back({"/v/undated", std::nullopt});
  f.versions.list(saved, stored);

  auto& menu = *f.studio->menus().versionMenu();
  f.studio->revertMenu().versionItems(menu);
  // Three fixed entries come first (last saved file, browser, separator), so version i sits at
  // index 3 + i and 20 versions make 23 items.
  ASSERT_EQ(menu.numberOfItems(), 3u + 20u);
  EXPECT_EQ(menu.items()[0]->title, "Last Saved File");
  EXPECT_EQ(*menu.items()[0]->commandId(), "native-revert");
  EXPECT_EQ(menu.items()[1]->title, "Browse All Versions\u2026");
  EXPECT_EQ(*menu.items()[1]->commandId(), "native-browse-versions");
  EXPECT_TRUE(menu.items()[2]->isSeparator);
  // The store was filled oldest first, so the menu runs through it backwards: i = 0 expects
  // stored[24] and i = 19 expects stored[5].
  for (int i = 0; i < 20; ++i) {
    const auto& item = *menu.items()[3 + static_cast<std::size_t>(i)];
    ASSERT_TRUE(item.representedVersion());
    EXPECT_EQ(*item.representedVersion(), stored[static_cast<std::size_t>(24 - i)]);
    EXPECT_EQ(item.title, VersionDate::title(day(24 - i)));
    EXPECT_EQ(item.action, "restoreVersion:");
    EXPECT_EQ(item.target, &f.studio->menus());
    EXPECT_TRUE(item.enabled);
  }
}

// Two different situations must give the same four entries: no window at all, and a window whose
// file has no versions.
TEST_F(DocumentVersionsTest, withoutVersionsOrWithoutAWindowRevertToSaysSo) {
  const std::vector<std::string> expected{"Last Saved File [native-revert]",
                                          "Browse All Versions\u2026 [native-browse-versions]", "---",
                                          "No Earlier Versions"};
  // Nothing has been launched here, so the menus are made by hand before there is a version menu
  // to fill.
  f.studio->menus().makeMenus();
  f.studio->revertMenu().versionItems(*f.studio->menus().versionMenu());
  EXPECT_EQ(MenuFixture::describe(*f.studio->menus().versionMenu()), expected) << "no window";
  openBoard();
  auto& menu = *f.studio->menus().versionMenu();
  f.studio->revertMenu().versionItems(menu);
  EXPECT_EQ(MenuFixture::describe(menu), expected) << "no versions";
  // The placeholder is disabled and has no action, so it cannot be chosen as if it were a version.
  EXPECT_FALSE(menu.items().back()->enabled);
  EXPECT_TRUE(menu.items().back()->action.empty());
}

TEST_F(DocumentVersionsTest, validationRebuildsRevertToOnceTheStoreHasANewVersion) {
  openBoard();
  f.studio->menus().validateMenus();
  auto& menu = *f.studio->menus().versionMenu();
  EXPECT_EQ(menu.items().back()->title, "No Earlier Versions");
  // The revision tells a rebuilt menu from an untouched one even when the titles would come out
  // the same.
  const auto revision = menu.revision();
  f.studio->menus().validateMenus();
  EXPECT_EQ(menu.revision(), revision) << "nothing changed, nothing rebuilt";

  f.versions.list(saved, {{"/v/1", day(1)}});
  f.studio->menus().validateMenus();
  ASSERT_TRUE(menu.items().back()->representedVersion());
  EXPECT_EQ(menu.items().back()->representedVersion()->file, "/v/1");

  // Another file is another list.
  auto session = f.window().session();
  // No validateMenus call follows: changing the session's file and letting the queue run must be
  // enough to rebuild the menu for the new file, which has no versions.
  session.file = dir / "Other.ixa";
  f.window().setSession(session);
  f.queue.runUntilIdle();
  EXPECT_EQ(menu.items().back()->title, "No Earlier Versions");
}

// Follows the whole path of a menu choice: the item's version is read from disk and its text goes
// to the page as one restore call. The page does the replacing, so the saved file must still hold
// its old text afterwards.
TEST_F(DocumentVersionsTest, choosingAVersionHandsItsTextToThePageAsARestore) {
  openBoard();
  const std::string earlier = projectText("doc-1", "Earlier");
  f.versions.list(saved, {keep("v1.ixa", earlier, day(1))});
  auto& menu = *f.studio->menus().versionMenu();
  f.studio->revertMenu().versionItems(menu);
  // Index 3 is the first version, right after the three fixed entries.
  ASSERT_TRUE(menu.chooseItem(*menu.items()[3]));
  auto calls = restoreCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]->arguments, (json::Object{{"request", "restore-version"}, {"raw", earlier}}));
  calls[0]->done(std::optional<json::Value>(json::Value(true)));
  EXPECT_TRUE(f.sheets.shown.empty());
  EXPECT_EQ(testing::readFile(saved), projectText("doc-1", "Board")) << "the saved file is only read";
}

// A restore can fail at three points: the check of the text, the reading of the file, and the
// page's own answer. restoreBytes returns the first kind to its caller, while restoreSystemVersion
// turns the first two into alerts; a failure reported by the page arrives later and is always an
// alert.
TEST_F(DocumentVersionsTest, restoringRefusesAnotherProjectOrAPageWithoutStateAndShowsPageFailures) {
  openBoard();
  auto other = f.window().versions().restoreBytes(projectText("doc-2", "Other"));
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().code, 6);
  EXPECT_EQ(other.error().domain, "This version belongs to another project.");
  // An empty array is valid JSON but no project, so it gets the envelope's error and not the one
  // about another project.
  auto invalid = f.window().versions().restoreBytes("[]");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), ProjectEnvelope::invalid());
  EXPECT_TRUE(restoreCalls().empty());

  // Through restoreSystemVersion a refusal is an alert.
  f.window().versions().restoreSystemVersion(keep("v2.ixa", projectText("doc-2", "Other"), day(1)));
  // This file was never written, so the failure comes from reading it; the user sees the same
  // message as for a wrong project.
  f.window().versions().restoreSystemVersion(FileVersion{dir / "missing.ixa", day(1)});
  ASSERT_EQ(f.sheets.shown.size(), 2u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to restore this version");
  EXPECT_EQ(f.sheets.shown[1].alert.message, "Unable to restore this version");
  EXPECT_TRUE(restoreCalls().empty());

  // Success here means only that the call was sent. The page's verdict comes through done, after
  // restoreBytes has returned.
  ASSERT_TRUE(f.window().versions().restoreBytes(projectText("doc-1", "Earlier")));
  auto calls = restoreCalls();
  ASSERT_EQ(calls.size(), 1u);
  const Error failure = pageScriptError("Invalid Tessaron project");
  calls[0]->done(failure);
  ASSERT_EQ(f.sheets.shown.size(), 3u);
  EXPECT_EQ(f.sheets.shown[2].alert.message, "Unable to restore this version");
  EXPECT_EQ(f.sheets.shown[2].alert.informative, ErrorWords::reason(failure));
}

// Launched but never made ready, the window has no document id to compare with. Even a well-formed
// project is then refused with the same code 6, and nothing is sent.
TEST(DocumentVersionsStateTest, aRestoreBeforeThePageReportedAnyStateIsRefused) {
  MenuFixture f;
  f.launch();
  auto refused = f.window().versions().restoreBytes(projectText("doc-1", "Board"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, 6);
  EXPECT_TRUE(f.web().calls().empty());
}

// The fingerprint describes the saved text the page is known to show, so it may move only after
// the page's answer. Setting it when the call is sent would leave it wrong whenever the page
// fails.
TEST_F(DocumentVersionsTest, revertSetsTheFingerprintOnlyOnceThePageTookTheSavedFile) {
  openBoard(true);
  // Two pages instead of the one first saved: the call must carry what is on disk at the moment of
  // reverting, not a text remembered from earlier.
  const std::string onDisk = projectText("doc-1", "Board", 2);
  testing::writeFile(saved, onDisk);
  const auto before = f.window().session().fingerprint;

  // The page fails: the fingerprint stays, the alert is the restore one.
  f.studio->command("native-revert");
  auto calls = restoreCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]->arguments, (json::Object{{"request", "revert"}, {"raw", onDisk}}));
  calls[0]->done(pageScriptError("nope"));
  EXPECT_EQ(f.window().session().fingerprint, before);
  // The document is dirty, yet the failure alert is the first one shown: this command puts up no
  // alert of its own before it calls the page.
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to restore this version");

  f.studio->command("native-revert");
  calls = restoreCalls();
  // The failed attempt stays in the port's list, so the retry is the second call, at index 1.
  ASSERT_EQ(calls.size(), 2u);
  calls[1]->done(std::optional<json::Value>(json::Value(true)));
  EXPECT_EQ(f.window().session().fingerprint, ProjectFileSafety::fingerprint(onDisk));

  // An unreadable saved file is the revert's own alert.
  std::filesystem::remove(saved);
  f.window().versions().revertToSaved();
  ASSERT_EQ(f.sheets.shown.size(), 2u);
  EXPECT_EQ(f.sheets.shown[1].alert.message, "Unable to revert");
  // The count has not moved: when the file cannot be read, the revert stops before the page is
  // involved.
  EXPECT_EQ(restoreCalls().size(), 2u);
}

// Building the browser already makes its view, fills the rows in the given order and previews row
// 0, all before any sheet is shown. Each state is checked on the browser and on the view, since
// the two must agree.
TEST_F(DocumentVersionsTest, theBrowserSelectsAndPreviewsTheNewestVersionAtOnce) {
  openBoard();
  const auto versions = std::vector<FileVersion>{keep("new.ixa", projectText("doc-1", "Newest", 1), day(2)),
                                                 keep("old.ixa", projectText("doc-1", "Older", 3), day(1))};
  VersionBrowser browser(f.window().versions(), versions);
  ASSERT_EQ(views.made.size(), 1u);
  auto& view = *views.made[0];
  EXPECT_EQ(browser.rows(), 2u);
  EXPECT_EQ(view.rows, (std::vector<std::string>{VersionDate::title(day(2)), VersionDate::title(day(1))}));
  EXPECT_EQ(browser.selectedRow(), 0);
  EXPECT_EQ(view.selected, 0);
  EXPECT_TRUE(browser.restoreEnabled());
  EXPECT_TRUE(view.restoreEnabled);
  EXPECT_EQ(browser.detail(), "Newest, 1 page. Preview is simplified.");
  EXPECT_EQ(view.detail, browser.detail());
  EXPECT_EQ(browser.previewPageCount(), 1);
  EXPECT_TRUE(view.preview.starts_with("%PDF-"));

  // Stands for the user picking the second row. Its three pages also check the plural, against "1
  // page" for the first row.
  view.choose(1);
  EXPECT_EQ(browser.detail(), "Older, 3 pages. Preview is simplified.");
  EXPECT_FALSE(browser.sheetShown()) << "built, not yet shown";
}

// The detail line and the restore button depend on both the project text and the view being able
// to open the preview; if either fails, the version counts as unreadable.
TEST_F(DocumentVersionsTest, theBrowserDescribesWhatItCannotShow) {
  openBoard();
  struct Case {
    const char* name;
    std::string bytes;
    // What the fake view answers when it is given a preview: a page count, or the error that stops
    // it from opening.
    Result<int> preview;
    std::string detail;
    bool restore;
  };
  // The page count in the detail comes from the parsed project and not from the preview: the
  // 600-page project reads as 512 pages although the view answers 32, and the blank one says 0
  // although the view answers 1.
  const Case cases[] = {
      {"no pages", projectText("doc-1", "Blank", 0), 1, "Blank, 0 pages. Preview is simplified.", true},
      {"the parser's page limit", projectText("doc-1", "Huge", 600), 32, "Huge, 512 pages. Preview is simplified.",
       true},
      {"JSON but not a project", R"({"hello":"world"})", 1, "This version cannot be read.", false},
      {"not JSON", "garbage", 1, "This version cannot be read.", false},
      {"a preview that cannot be opened", projectText("doc-1", "Board"), Error::own("broken", 1),
       "This version cannot be read.", false},
  };
  for (const auto& c : cases) {
    views.previewAnswer = c.preview;
    VersionBrowser browser(f.window().versions(), {keep("v.ixa", c.bytes, day(1))});
    EXPECT_EQ(browser.detail(), c.detail) << c.name;
    EXPECT_EQ(browser.restoreEnabled(), c.restore) << c.name;
    EXPECT_EQ(views.made.back()->restoreEnabled, c.restore) << c.name;
    // Preview bytes must be present exactly when restoring is allowed, so a failed row leaves no
    // preview standing in the view.
    EXPECT_EQ(views.made.back()->preview.empty(), !c.restore) << c.name;
  }
  // The last case left an error as the answer; without this reset the browsers below could fail
  // for that reason instead of their own.
  views.previewAnswer = 1;

  VersionBrowser missing(f.window().versions(), {FileVersion{dir / "gone.ixa", day(1)}});
  EXPECT_EQ(missing.detail(), "This version cannot be read.");
  // A row of -1 means no selection. It must be accepted without indexing the list.
  missing.show(-1);
  EXPECT_EQ(missing.detail(), "This version cannot be read.");

  VersionBrowser empty(f.window().versions(), {});
  EXPECT_EQ(empty.rows(), 0u);
  // With no rows there is nothing to preselect, so the selection stays at -1 and the detail
  // explains how versions come about.
  EXPECT_EQ(empty.selectedRow(), -1);
  EXPECT_EQ(empty.detail(), "No earlier versions. Saving again records one.");
  EXPECT_EQ(views.made.back()->detail, empty.detail());
  EXPECT_FALSE(empty.restoreEnabled());
  // Nothing to restore, nothing sent.
  empty.apply();
  EXPECT_TRUE(restoreCalls().empty());
}

// The window keeps the browser for as long as its sheet is up. Escape has to undo all of it
// together: the sheet, the window's hold on the browser, and the view.
TEST_F(DocumentVersionsTest, browseVersionsShowsTheWindowsSheetAndEscapeEndsItWithoutRestoring) {
  openBoard();
  f.versions.list(saved, {keep("v.ixa", projectText("doc-1", "Earlier"), day(1))});
  f.studio->command("native-browse-versions");
  auto browser = f.window().versions().versionBrowser();
  ASSERT_TRUE(browser);
  ASSERT_EQ(views.made.size(), 1u);
  auto& view = *views.made[0];
  EXPECT_EQ(view.presentedOn, &f.window().window());
  auto sheet = f.sheets.attachedSheet(f.window().window());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title, "Browse Versions");
  EXPECT_EQ(sheet->kind, "FakeVersionBrowser");
  EXPECT_TRUE(f.window().showsSheet());

  view.pressEscape();
  EXPECT_FALSE(f.sheets.attachedSheet(f.window().window()));
  EXPECT_FALSE(f.window().versions().versionBrowser());
  EXPECT_TRUE(view.closed);
  EXPECT_TRUE(restoreCalls().empty());
  f.queue.runUntilIdle();

  // Without a saved file nothing opens.
  auto session = f.window().session();
  session.file.reset();
  f.window().setSession(session);
  f.studio->command("native-browse-versions");
  EXPECT_FALSE(f.window().versions().versionBrowser());
  // Still the one view from before: without a file the command stops before it builds a browser.
  EXPECT_EQ(views.made.size(), 1u);
}

TEST_F(DocumentVersionsTest, returnEndsTheSheetThenRestoresTheSelectedVersion) {
  openBoard();
  const std::string earlier = projectText("doc-1", "Earlier");
  f.versions.list(saved, {keep("a.ixa", projectText("doc-1", "Latest"), day(2)), keep("b.ixa", earlier, day(1))});
  f.window().versions().browseVersions();
  auto& view = *views.made.at(0);
  // The older row is picked on purpose, so restoring the preselected newest one would send the
  // wrong text and fail the test.
  view.choose(1);

  // The restore goes out only once the sheet is gone, so its alerts can show.
  bool sheetUpAtRestore = true;
  // Looks at the sheet at the very moment the page is called, which cannot be seen afterwards. The
  // flag starts as true, so the test also fails if no call comes at all.
  f.web().onCall = [&](const FakeWebPort::Call&) {
    sheetUpAtRestore = f.sheets.attachedSheet(f.window().window()).has_value();
  };
  view.pressReturn();
  EXPECT_FALSE(sheetUpAtRestore);
  auto calls = restoreCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]->arguments, (json::Object{{"request", "restore-version"}, {"raw", earlier}}));
  EXPECT_FALSE(f.window().versions().versionBrowser());
  f.queue.runUntilIdle();

  // An unreadable row: Return does nothing, as its disabled button would.
  f.versions.list(saved, {keep("c.ixa", "garbage", day(3))});
  f.window().versions().browseVersions();
  auto& second = *views.made.at(1);
  second.pressReturn();
  EXPECT_TRUE(f.window().versions().versionBrowser());
  // The one restore is still the earlier one, and the sheet stays up so that another row can be
  // chosen.
  EXPECT_EQ(restoreCalls().size(), 1u);
  // The sheet ended from outside (a self-test, the window going away) ends it too.
  EXPECT_TRUE(f.sheets.endSheet(f.window().window(), 0));
  EXPECT_FALSE(f.window().versions().versionBrowser());
  EXPECT_TRUE(second.closed);
}

// Closing the window must end its sheet as well; otherwise the sheet list would keep an entry for
// a window that is no longer among the studio's documents.
TEST_F(DocumentVersionsTest, aWindowClosedWithItsBrowserUpLeavesNoSheetBehind) {
  openBoard();
  f.versions.list(saved, {keep("a.ixa", projectText("doc-1", "Earlier"), day(1))});
  f.window().versions().browseVersions();
  ASSERT_EQ(f.sheets.attached.size(), 1u);
  f.window().closeApproved();
  f.queue.runUntilIdle();
  EXPECT_TRUE(f.studio->documents().empty());
  EXPECT_TRUE(f.sheets.attached.empty());
}

}  // namespace
}  // namespace zorla
