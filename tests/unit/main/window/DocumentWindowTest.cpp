/*
 * Follows a document window from construction to close and checks what it leaves in its session,
 * its window port, the stored defaults and the files beside a project. Tests that need a window
 * launch a StudioFixture, then act as the page by posting state messages or as a person by moving,
 * resizing and closing through the port. A state report reaches the title and the session only
 * once the page is ready, so makeReady comes before checks on either. Sidecars and share folders
 * are real files in a temporary folder, because their removal is part of what is tested.
 */
#include "main/window/DocumentWindow.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "main/bridge/Bootstrap.h"
#include "main/bridge/BridgeScript.h"
#include "main/live/LiveContextFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;

// A folder of its own per test, for sidecars and share folders.
class TempFolder {
 public:
  // mkdtemp overwrites the trailing X characters in place, so the pattern has to be a string of
  // its own that can be written to. The finished name is copied into path_ before that string goes
  // out of scope.
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorla-window-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // The overload with an error code keeps a failed removal from throwing out of the destructor,
  // which would end the whole test run.
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // Creates the file, or replaces what it held. The stream is a temporary and closes at the end of
  // its statement, so the content is on disk before the path is returned.
  std::filesystem::path touch(const std::string& name) const {
    std::ofstream(path_ / name) << "x";
    return path_ / name;
  }

 private:
  std::filesystem::path path_;
};

// Looks at the entry itself and does not follow a link, so a dangling link still counts as there.
// A lookup that fails counts as not there and does not throw.
bool isThere(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

TEST(DocumentWindowTest, constructionInstallsTheBridgeWithThisWindowsSecrets) {
  StudioFixture f;
  f.launch();
  auto& w = f.window();
  EXPECT_EQ(f.web().handler(), "studio");
  const std::string& script = f.web().script();
  // No placeholder may be left in the installed script, and both values must stand in it between
  // single quotes, as string literals. A replacement that missed one place would leave its
  // placeholder behind.
  EXPECT_EQ(script.find(BridgeScript::kNoncePlaceholder), std::string::npos);
  EXPECT_EQ(script.find(BridgeScript::kTokenPlaceholder), std::string::npos);
  EXPECT_NE(script.find("'" + w.clipboardNonce() + "'"), std::string::npos);
  EXPECT_NE(script.find("'" + w.bridgeToken() + "'"), std::string::npos);
  EXPECT_EQ(w.bridgeToken().size(), 64u);
  EXPECT_EQ(w.clipboardNonce().size(), 36u);
  EXPECT_EQ(f.windows.specs.at(0).width, 1480);
  EXPECT_EQ(f.windows.specs.at(0).minHeight, 550);
  EXPECT_EQ(f.windowPort().title(), "Zorla");

  // A second window in the same Studio must get values of its own; shared ones would let one
  // window's page speak for another.
  f.studio->command("new");
  EXPECT_NE(f.window(1).bridgeToken(), w.bridgeToken());
  EXPECT_NE(f.window(1).clipboardNonce(), w.clipboardNonce());
}

TEST(DocumentWindowTest, loadsTheEditorStartPageWithItsTimeout) {
  StudioFixture f;
  f.launch();
  EXPECT_EQ(f.web().loads(), std::vector<std::string>{"http://127.0.0.1:51981/index.html"});
  EXPECT_EQ(f.web().timeout(), std::chrono::seconds(60));
}

TEST(DocumentWindowTest, fileBootstrapRecordsTheRevisionOfItsRawText) {
  const std::string raw = R"({"format":"tessaron-ui","version":2,"id":"p","pages":[]})";
  // Taken from the very text handed to the bootstrap. Parsing and writing the JSON again could
  // change its spacing and so its fingerprint.
  const std::string fingerprint = ProjectFileSafety::fingerprint(raw);
  // expected is the session's fingerprint after the window is made; "kept" is the value every case
  // starts with, so it means untouched.
  struct Case {
    const char* name;
    std::optional<std::filesystem::path> file;
    json::Object bootstrap;
    std::optional<std::string> expected;
  };
  // The fingerprint is replaced when three things hold together: the bootstrap is of kind file,
  // its raw value is text, and the session has a file. The first row meets all three, and each
  // later row breaks one of them.
  const Case cases[] = {
      {"file bootstrap with a file", "/p/a.ixa", Bootstrap::file(raw), fingerprint},
      {"file bootstrap without a file", std::nullopt, Bootstrap::file(raw), "kept"},
      {"recovery bootstrap", "/p/a.ixa", Bootstrap::recovery("p", false), "kept"},
      {"new bootstrap", "/p/a.ixa", Bootstrap::newDocument("new"), "kept"},
      {"raw that is no text", "/p/a.ixa", json::Object{{"kind", "file"}, {"raw", 5}}, "kept"},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.launch();
    WindowSession s = WindowSession::fresh();
    s.file = c.file;
    s.fingerprint = "kept";
    auto w = f.studio->createWindow(s, c.bootstrap);
    EXPECT_EQ(w->session().fingerprint, c.expected) << c.name;
  }
}

TEST(DocumentWindowTest, placesWindowsCentredThenCascadedThenWhereTheyWere) {
  StudioFixture f;
  // The screen has to be set before the launch, because the launch already places the first
  // window.
  f.windows.screens = {{0, 0, 1920, 1200}};
  f.launch();
  // Centred: (1920 - 1480) / 2 = 220 and (1200 - 940) / 2 = 130. The next window is shifted by 24
  // both ways, to 244 and 154.
  EXPECT_EQ(f.windowPort(0).frame(), (WindowFrame{220, 130, 1480, 940}));
  f.studio->command("new");
  EXPECT_EQ(f.windowPort(1).frame(), (WindowFrame{244, 154, 1480, 940}));

  WindowSession saved = WindowSession::fresh();
  saved.frame = "{{4000, 3000}, {900, 700}}";
  auto w = f.studio->createWindow(saved, Bootstrap::newDocument("new"));
  // The saved frame is applied first as it stands, then corrected. The corner ends at 1920 - 900 =
  // 1020 and 1200 - 700 = 500, which keeps the saved size and brings the window just inside the
  // screen.
  EXPECT_EQ(f.portOf(*w).frames().front(), (WindowFrame{4000, 3000, 900, 700}));
  EXPECT_EQ(f.portOf(*w).frame(), (WindowFrame{1020, 500, 900, 700})) << "a frame on a gone display lands on screen";
}

TEST(DocumentWindowTest, centredAndCascadedWindowsStayWithinTheWorkArea) {
  {
    // A work area (below a top panel) smaller than the window.
    StudioFixture f;
    // The window wants 1480 by 940 but the area has 1400 by 900, so the size is cut to the area
    // and the corner sits at the area's own origin, 30 down.
    f.windows.screens = {{0, 30, 1400, 900}};
    f.launch();
    EXPECT_EQ(f.windowPort(0).frame(), (WindowFrame{0, 30, 1400, 900}));
  }
  StudioFixture f;
  // The corner may go no further than 1600 - 1480 = 120 across and 30 + 1000 - 940 = 90 down.
  // Cascading from 60, 60 gives 84, 84, then 108, 108 held to 108, 90, then 132 across held to
  // 120.
  f.windows.screens = {{0, 30, 1600, 1000}};
  f.launch();
  for (int i = 0; i < 3; ++i) f.studio->command("new");
  EXPECT_EQ(f.windowPort(0).frame(), (WindowFrame{60, 60, 1480, 940}));
  EXPECT_EQ(f.windowPort(1).frame(), (WindowFrame{84, 84, 1480, 940}));
  EXPECT_EQ(f.windowPort(2).frame(), (WindowFrame{108, 90, 1480, 940})) << "held at the bottom edge";
  EXPECT_EQ(f.windowPort(3).frame(), (WindowFrame{120, 90, 1480, 940})) << "and at the right edge";
}

TEST(DocumentWindowTest, statesBeforeReadyAreStoredOnly) {
  StudioFixture f;
  f.launch();
  // Counted after the launch, which may store something itself, so the comparison at the end
  // covers the report alone.
  int writes = f.defaults.writes;
  auto answer = f.post(json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-1", "Plans", true)}});
  // The page is told true although nothing is shown or saved yet: the report is kept in state(),
  // while title, session and defaults wait for readiness.
  EXPECT_EQ(answer->value, json::Value(true));
  ASSERT_TRUE(f.window().state());
  EXPECT_EQ(f.window().state()->name, "Plans");
  EXPECT_EQ(f.windowPort().title(), "Zorla");
  EXPECT_FALSE(f.window().session().documentId);
  EXPECT_EQ(f.defaults.writes, writes);
}

TEST(DocumentWindowTest, readyStateTitlesTheWindowAndUpdatesTheSession) {
  StudioFixture f;
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("doc-1", "Plans", true));
  EXPECT_EQ(f.windowPort().title(), "Plans");
  EXPECT_TRUE(f.windowPort().edited());
  EXPECT_EQ(f.window().session().documentId, "doc-1");
  EXPECT_TRUE(f.window().session().dirty);
  // The stored list holds exactly this window's record, so the session was written out as part of
  // handling the report.
  EXPECT_EQ(f.defaults.value(Studio::kSessionsKey), json::Value(json::Array{f.window().session().record()}));

  // The same document with an empty name and no unsaved changes: the title falls back to
  // "Untitled" and both dirty marks are taken off again.
  f.post(json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-1", "", false)}});
  EXPECT_EQ(f.windowPort().title(), "Untitled");
  EXPECT_FALSE(f.windowPort().edited());
  EXPECT_FALSE(f.window().session().dirty);
}

TEST(DocumentWindowTest, placeholderStateShowsSafeModeAndLeavesTheSessionAlone) {
  StudioFixture f;
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("doc-1", "Plans", true));
  // A copy, so that the comparison below sees any field the placeholder report might touch.
  WindowSession before = f.window().session();
  int writes = f.defaults.writes;
  auto placeholder = StudioFixture::state("safe", "Whatever", true);
  // The report also brings a new id, a name and a dirty flag. The placeholder mark outweighs them
  // all; taking them over would bind the session to a document that is not the person's own.
  placeholder["placeholder"] = true;
  f.post(json::Object{{"type", "state"}, {"state", placeholder}});
  EXPECT_EQ(f.windowPort().title(), "Safe Mode");
  EXPECT_FALSE(f.windowPort().edited());
  EXPECT_EQ(f.window().session(), before);
  EXPECT_EQ(f.defaults.writes, writes);
}

// The page's choice of appearance becomes the application's once the page is
// ready; only a new choice is applied, so an appearance set since (by the
// desktop or a self-test) survives the page's later reports.
TEST(DocumentWindowTest, thePagesAppearanceBecomesTheApplications) {
  using Mode = Appearance::Mode;
  StudioFixture f;
  f.launch();
  // Takes a JSON value and not a string, so that a report can also carry an appearance of the
  // wrong type, such as the number 3 below.
  auto withAppearance = [](json::Value appearance, bool dirty = false) {
    auto s = StudioFixture::state("doc-1", "Plans", dirty);
    s["appearance"] = std::move(appearance);
    return s;
  };
  auto report = [&](json::Object s) {
    auto answer = f.post(json::Object{{"type", "state"}, {"state", std::move(s)}});
    // A report with an odd appearance must still be accepted as a whole, so this check runs for
    // those as well.
    EXPECT_EQ(answer->value, json::Value(true)) << answer->error;
  };
  report(withAppearance("dark"));
  EXPECT_TRUE(f.appearance.modes.empty()) << "nothing before the page is ready";
  f.makeReady(f.window(), withAppearance("dark"));
  EXPECT_EQ(f.appearance.modes, (std::vector<Mode>{Mode::dark}));
  // Set from outside the page. It is recorded in the same list, which is why light appears there
  // without any report having asked for it.
  f.appearance.set(Mode::light);
  // The dirty flag differs, so this report does bring news, yet its appearance is the one the page
  // named last. Applying it again would undo the light just set.
  report(withAppearance("dark", true));
  EXPECT_EQ(f.appearance.modes, (std::vector<Mode>{Mode::dark, Mode::light})) << "a repeated choice is not applied again";
  for (const char* other : {"sepia", ""}) report(withAppearance(other));
  report(StudioFixture::state("doc-1", "Plans"));
  report(withAppearance(3));
  EXPECT_EQ(f.appearance.modes.size(), 2u) << "a missing or unknown appearance changes nothing";
  // Two new choices in a row are both applied. Light is applied although it was set from outside
  // before, as the page's own last choice was another.
  report(withAppearance("system"));
  report(withAppearance("light"));
  EXPECT_EQ(f.appearance.modes, (std::vector<Mode>{Mode::dark, Mode::light, Mode::system, Mode::light}));
}

TEST(DocumentWindowTest, anotherDocumentDropsTheFileBindingAndItsSidecar) {
  TempFolder dir;
  auto project = dir.touch("Board.ixa");
  auto sidecar = LiveContextFile::url(project);
  StudioFixture f;
  f.launch();
  auto& w = f.window();
  WindowSession s = w.session();
  // The session is given the id that the first report will carry, so that report keeps the file.
  // With another id here, the binding would be lost before the test reaches its point.
  s.documentId = "doc-1";
  s.file = project;
  s.fingerprint = "abc";
  s.shareLive = true;
  w.setSession(s);
  // Something to lose: the live state must be reset along with the file, or the old document's
  // snapshot would stand for the new one.
  w.live().state().key = "snapshot";
  f.makeReady(w, StudioFixture::state("doc-1", "Board"));
  EXPECT_EQ(w.session().file, project);
  EXPECT_EQ(f.windowPort().representedFile(), project);

  // Written after the first report, so its removal can only come from the report of doc-2.
  dir.touch("Board.ixa.tessaron-live.json");
  f.post(json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-2", "Other")}});
  EXPECT_FALSE(w.session().file);
  EXPECT_FALSE(w.session().fingerprint);
  EXPECT_EQ(w.session().documentId, "doc-2");
  EXPECT_FALSE(f.windowPort().representedFile());
  EXPECT_FALSE(isThere(sidecar));
  EXPECT_EQ(w.live().state().key, "");
}

TEST(DocumentWindowTest, blockedLiveContextTurnsSharingOffOnlyWhenItWasOn) {
  TempFolder dir;
  auto project = dir.touch("Board.ixa");
  auto sidecar = dir.touch("Board.ixa.tessaron-live.json");
  auto blocked = StudioFixture::state("doc-1");
  blocked["menu"] = json::Object{{"undo", false}, {"redo", false}, {"selection", false}, {"editing", false},
                                 {"checked", json::Array{"live-context-blocked"}}};
  // The order matters, because the sidecar is made once, before the loop. The round without
  // sharing must leave it in place for the round with sharing to remove; the other way round, the
  // second check would find it already gone.
  for (bool sharing : {false, true}) {
    StudioFixture f;
    f.launch();
    auto s = f.window().session();
    s.file = project;
    s.shareLive = sharing;
    f.window().setSession(s);
    f.makeReady(f.window(), blocked);
    EXPECT_FALSE(f.window().session().shareLive);
    EXPECT_EQ(isThere(sidecar), !sharing) << "sharing was " << sharing;
  }
}

TEST(DocumentWindowTest, sessionChangesRemoveTheSharedSidecarWhenSharingEnds) {
  TempFolder dir;
  auto a = dir.path() / "a.ixa";
  auto b = dir.path() / "b.ixa";
  // removed tells whether a.ixa's sidecar must be gone after the change from the old pair of
  // values to the new one.
  struct Case {
    const char* name;
    bool oldShare;
    std::optional<std::filesystem::path> oldFile;
    bool newShare;
    std::optional<std::filesystem::path> newFile;
    bool removed;
  };
  // The sidecar goes when the window was sharing before and then stops, moves to another file or
  // loses its file. A window that was not sharing leaves it alone, since the file may belong to
  // someone else.
  const Case cases[] = {
      {"sharing turned off", true, a, false, a, true},
      {"shared window moves to another file", true, a, true, b, true},
      {"shared window loses its file", true, a, true, std::nullopt, true},
      {"still sharing the same file", true, a, true, a, false},
      {"never shared", false, a, false, b, false},
      {"sharing turned on", false, a, true, a, false},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.launch();
    auto& w = f.window();
    auto s = w.session();
    s.shareLive = c.oldShare;
    s.file = c.oldFile;
    w.setSession(s);
    // Written between the two session changes and afresh in each round, so neither the set-up nor
    // an earlier case can have removed it.
    auto sidecar = dir.touch("a.ixa.tessaron-live.json");
    s.shareLive = c.newShare;
    s.file = c.newFile;
    w.setSession(s);
    EXPECT_EQ(!isThere(sidecar), c.removed) << c.name;
  }
}

TEST(DocumentWindowTest, movesAndResizesAreRecordedAndStored) {
  StudioFixture f;
  f.launch();
  f.windowPort().userMove({40, 50, 1480, 940});
  // The session keeps the frame as text, position first and size second, in the form that saved
  // frames are read back from.
  EXPECT_EQ(f.window().session().frame, "{{40, 50}, {1480, 940}}");
  f.windowPort().userResize({40, 50, 1000, 800});
  EXPECT_EQ(f.window().session().frame, "{{40, 50}, {1000, 800}}");
  EXPECT_EQ(f.defaults.value(Studio::kSessionsKey), json::Value(json::Array{f.window().session().record()}));
}

TEST(DocumentWindowTest, closingTearsDownTheBridgeAndRemovesWhatTheWindowMadeBesideIt) {
  TempFolder dir;
  auto project = dir.touch("Board.ixa");
  for (bool sharing : {true, false}) {
    // Made again in each round, since the round with sharing removes it.
    auto sidecar = dir.touch("Board.ixa.tessaron-live.json");
    auto share = dir.path() / "share";
    // The inner folder makes the share folder non-empty, so removing it takes a recursive delete.
    std::filesystem::create_directories(share / "inner");
    StudioFixture f;
    f.launch();
    auto& w = f.window();
    auto s = w.session();
    s.file = project;
    s.shareLive = sharing;
    w.setSession(s);
    w.delivery().setShareDirectory(share);
    // Taken before the close, because afterwards the Studio lists no document to reach the web
    // view through.
    auto& web = f.web();
    f.windowPort().userClose();
    // The sidecar goes only if this window was sharing, while the share folder goes in both
    // rounds, as it was handed to this window's delivery.
    EXPECT_EQ(isThere(sidecar), !sharing);
    EXPECT_FALSE(isThere(share));
    EXPECT_EQ(web.stops(), 1);
    EXPECT_EQ(web.handler(), "");
    EXPECT_FALSE(web.attached());
    EXPECT_TRUE(f.studio->documents().empty());
    // The closed window's session stays available with its file, although the window has left the
    // list.
    EXPECT_EQ(f.studio->lastClosed()->file, project);
  }
}

TEST(DocumentWindowTest, exportExtensionsAreTheThirtyFiveLowerCaseOnes) {
  // Names are stored in lower case without a dot and matched exactly, so "PNG" and ".png" both
  // miss. A caller must bring an extension into that form before asking.
  const auto& e = DocumentWindow::exportExtensions();
  EXPECT_EQ(e.size(), 35u);
  for (const char* ext : {"ixa", "png", "sketchpalette", "wav", "swift"}) EXPECT_TRUE(e.contains(ext)) << ext;
  for (const char* ext : {"PNG", ".png", "fig", "exe"}) EXPECT_FALSE(e.contains(ext)) << ext;
}

}  // namespace
}  // namespace zorla
