// Window sessions across launches: what a stored session comes back as, what
// a quitting window leaves behind, and reopening the last closed window.
#include <gtest/gtest.h>

#include "main/bridge/Bootstrap.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using testing::TempFolder;

constexpr const char* kCannotReopen = "The saved project cannot be reopened.";

std::string projectText(const std::string& id) {
  return R"({"format":"tessaron-ui","version":1,"id":")" + id + R"(","pages":[]})";
}

json::Value storedSessions(const StudioFixture& f) { return f.defaults.value(Studio::kSessionsKey).value_or(nullptr); }

WindowSession session(std::optional<std::filesystem::path> file, bool dirty, bool reopenFromFile = false,
                      std::optional<std::string> documentId = "stored-doc") {
  WindowSession s;
  s.documentId = std::move(documentId);
  s.file = std::move(file);
  s.dirty = dirty;
  s.reopenFromFile = reopenFromFile;
  s.frame = "{{40, 50}, {1000, 700}}";
  // A filler that shows where the fingerprint came from: a restore from the file must replace it
  // with that of the text read, while a recovery must carry it over.
  s.fingerprint = std::string(64, 'e');
  s.shareLive = true;
  s.tabGroup = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  return s;
}

TEST(StudioSessionsTest, storedSessionsComeBackFromTheirFileOrFromLocalRecovery) {
  TempFolder dir;
  // The file's id differs from the sessions' "stored-doc", so the documentId after the launch
  // shows which source was used.
  auto saved = dir.write("Saved.ixa", projectText("from-file"));
  struct Case {
    const char* name;
    WindowSession stored;
    json::Object bootstrap;
    bool keepsFile;
    bool dirtyAfter;
    std::optional<std::string> documentIdAfter;
  };
  // A file is read when the session is not dirty or is marked reopenFromFile; otherwise local
  // recovery is asked for by document id. So dirty with a file gives recovery("stored-doc", true)
  // and keeps the path, while the same session with the mark reads the file and ends up not dirty.
  // A missing document id is empty text in the bootstrap but stays absent in the session.
  const Case cases[] = {
      {"clean with a file", session(saved, false), Bootstrap::file(projectText("from-file"), false), true, false,
       "from-file"},
      {"dirty, marked to reopen from its file", session(saved, true, true),
       Bootstrap::file(projectText("from-file"), false), true, false, "from-file"},
      {"dirty with a file", session(saved, true), Bootstrap::recovery("stored-doc", true), true, true, "stored-doc"},
      {"clean without a file", session(std::nullopt, false), Bootstrap::recovery("stored-doc", false), false, false,
       "stored-doc"},
      {"dirty without a document id", session(std::nullopt, true, false, std::nullopt), Bootstrap::recovery("", true),
       false, true, std::nullopt},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.defaults.stored[Studio::kSessionsKey] = json::Array{c.stored.record()};
    f.launch();
    ASSERT_EQ(f.studio->documents().size(), 1u) << c.name;
    const auto& w = f.window();
    EXPECT_EQ(w.bootstrap(), c.bootstrap) << c.name;
    EXPECT_EQ(w.session().sessionId, c.stored.sessionId) << c.name;
    EXPECT_EQ(w.session().frame, c.stored.frame) << c.name;
    EXPECT_EQ(w.session().shareLive, c.stored.shareLive) << c.name;
    // Kept by the restore, then cleared by the capture that ends the launch:
    // a window alone belongs to no group.
    EXPECT_EQ(w.session().tabGroup, std::nullopt) << c.name;
    EXPECT_EQ(w.session().file.has_value(), c.keepsFile) << c.name;
    EXPECT_EQ(w.session().dirty, c.dirtyAfter) << c.name;
    // The mark counts for one restore. Left set, it would make a later launch read the file even
    // for a dirty session, passing over its newer edits in local recovery.
    EXPECT_FALSE(w.session().reopenFromFile) << c.name;
    EXPECT_EQ(w.session().documentId, c.documentIdAfter) << c.name;
    if (Bootstrap::kind(c.bootstrap) == "file") {
      EXPECT_EQ(w.session().fingerprint, ProjectFileSafety::fingerprint(projectText("from-file"))) << c.name;
    } else {
      EXPECT_EQ(w.session().fingerprint, c.stored.fingerprint) << c.name;
    }
    EXPECT_TRUE(f.sheets.shown.empty()) << c.name;
    // The launch also stores what it ended with, so the cleared mark and tab group reach the
    // stored record too.
    EXPECT_EQ(storedSessions(f), json::Array{w.session().record()}) << c.name;
  }
}

// Three stored sessions, the middle one's file gone: the alert comes up for
// it, and the third waits for the answer.
struct UnreadableRestore {
  // Declared first so it is destroyed last: the files outlast the studio that was restored from
  // them.
  TempFolder dir;
  StudioFixture f;
  WindowSession first, broken, third;

  UnreadableRestore() {
    first = session(dir.write("A.ixa", projectText("a")), false);
    // Nothing is written at this path, so reading it fails with ENOENT. The session is not dirty,
    // which is why the restore turns to the file at all.
    broken = session(dir / "Deleted.ixa", false);
    third = session(std::nullopt, true, false, "c");
    f.defaults.stored[Studio::kSessionsKey] = json::Array{first.record(), broken.record(), third.record()};
    f.launch();
  }
};

TEST(StudioSessionsTest, anUnreadableFileAsksAndTheRestoresAfterItWait) {
  UnreadableRestore r;
  ASSERT_EQ(r.f.sheets.shown.size(), 1u);
  const auto& alert = r.f.sheets.shown[0];
  EXPECT_EQ(alert.window, nullptr) << "application-modal";
  EXPECT_EQ(alert.alert.message, kCannotReopen);
  EXPECT_EQ(alert.alert.informative,
            ErrorWords::aboutFile(*r.broken.file, Error::posix(ENOENT)) +
                "\nYou can try its last local recovery copy, which may include previously discarded changes.");
  // The order matters: answerNext(0) in the tests below picks the recovery and answerNext(1)
  // skips.
  EXPECT_EQ(alert.alert.buttons, (std::vector<std::string>{"Open Local Recovery", "Skip"}));
  EXPECT_EQ(r.f.studio->documents().size(), 1u) << "the third waits for the answer";
  EXPECT_TRUE(r.f.studio->restoringSessions());
  // The open windows cover one session of three at this point; storing them would drop the other
  // two from the next launch.
  EXPECT_EQ(r.f.defaults.writes, 0) << "nothing is stored while restoring";
}

TEST(StudioSessionsTest, skipDropsTheSessionAndTheRestGoesOn) {
  UnreadableRestore r;
  r.f.sheets.answerNext(1);
  r.f.queue.runUntilIdle();
  ASSERT_EQ(r.f.studio->documents().size(), 2u);
  EXPECT_EQ(r.f.window(0).session().sessionId, r.first.sessionId);
  EXPECT_EQ(r.f.window(1).session().sessionId, r.third.sessionId);
  EXPECT_FALSE(r.f.studio->restoringSessions());
  // Storing resumes once the restore ends, and the skipped session is no longer in the array.
  EXPECT_EQ(storedSessions(r.f),
            (json::Array{r.f.window(0).session().record(), r.f.window(1).session().record()}));
}

TEST(StudioSessionsTest, openLocalRecoveryOpensTheSessionWithoutItsFile) {
  UnreadableRestore r;
  r.f.sheets.answerNext(0);
  r.f.queue.runUntilIdle();
  ASSERT_EQ(r.f.studio->documents().size(), 3u);
  const auto& recovered = r.f.window(1);
  EXPECT_EQ(recovered.session().sessionId, r.broken.sessionId);
  EXPECT_FALSE(recovered.session().file);
  // The stored session was not dirty; without its file the recovered content counts as unsaved.
  EXPECT_TRUE(recovered.session().dirty);
  EXPECT_EQ(recovered.session().frame, r.broken.frame);
  EXPECT_EQ(recovered.bootstrap(), Bootstrap::recovery("stored-doc", true));
  EXPECT_EQ(r.f.window(2).session().sessionId, r.third.sessionId);
}

TEST(StudioSessionsTest, malformedRecordsAreSkippedOneByOne) {
  TempFolder dir;
  auto saved = dir.write("Saved.ixa", projectText("saved"));
  StudioFixture f;
  const std::string id1 = "11111111-2222-4333-8444-555555555555";
  const std::string id2 = "22222222-2222-4333-8444-555555555555";
  // The first and third records are dropped for a bad and a missing sessionId. The second and
  // fourth have a valid one, so a wrong kind elsewhere costs them just that key.
  f.defaults.stored[Studio::kSessionsKey] = json::Array{
      json::Object{{"sessionId", "not a uuid"}, {"file", saved.string()}, {"dirty", false}},
      // Wrong kinds fall back one key at a time: "dirty" as text reads as
      // dirty, so this one recovers instead of reading its file.
      json::Object{{"sessionId", id1}, {"file", saved.string()}, {"dirty", "false"}, {"documentId", 7}},
      json::Object{{"dirty", false}},
      json::Object{{"sessionId", id2}, {"file", saved.string()}, {"dirty", false}, {"frame", 12}},
  };
  f.launch();
  ASSERT_EQ(f.studio->documents().size(), 2u);
  EXPECT_EQ(f.window(0).session().sessionId, id1);
  EXPECT_EQ(f.window(0).bootstrap(), Bootstrap::recovery("", true));
  EXPECT_EQ(f.window(1).session().sessionId, id2);
  EXPECT_EQ(f.window(1).bootstrap(), Bootstrap::file(projectText("saved"), false));
  EXPECT_FALSE(f.window(1).session().frame);
}

TEST(StudioSessionsTest, quittingWindowsLeaveTheSessionTheNextLaunchNeeds) {
  struct Case {
    const char* name;
    bool hasFile;
    bool dirty;
    bool discarded;
    bool kept;
    bool reopenFromFile;
    bool dirtyAfter;
  };
  // Without a discard the session is left as it is. After a discard, one without a file has
  // nothing to come back to and is dropped; one with a file is kept, marked reopenFromFile and set
  // to not dirty, so the next launch reads the file instead of recovering the discarded changes.
  const Case cases[] = {
      {"clean, nothing discarded", true, false, false, true, false, false},
      {"dirty, nothing discarded", true, true, false, true, false, true},
      {"unsaved without a file, discarded", false, true, true, false, false, false},
      {"bound to a file, discarded", true, true, true, true, true, false},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.launch();
    auto& w = f.window();
    WindowSession s = w.session();
    if (c.hasFile) s.file = "/p/Board.ixa";
    s.dirty = c.dirty;
    w.setSession(s);
    w.setLastCloseDiscarded(c.discarded);
    auto left = f.studio->sessionForQuit(w);
    ASSERT_EQ(left.has_value(), c.kept) << c.name;
    if (!left) continue;
    EXPECT_EQ(left->sessionId, s.sessionId) << c.name;
    EXPECT_EQ(left->file, s.file) << c.name;
    EXPECT_EQ(left->reopenFromFile, c.reopenFromFile) << c.name;
    EXPECT_EQ(left->dirty, c.dirtyAfter) << c.name;
    // sessionForQuit answers an altered copy; in the bound and discarded case the window itself
    // stays dirty and unmarked.
    EXPECT_EQ(w.session(), s) << c.name << ": the window's own session is untouched";
  }
}

TEST(StudioSessionsTest, theLastClosedWindowReopensOnceWithItsSession) {
  StudioFixture f;
  f.launch();
  f.studio->command("new");
  WindowSession s = f.window(1).session();
  s.documentId = "closed-doc";
  // Not dirty and without a file, so reopening goes to local recovery by document id, with dirty
  // false.
  s.dirty = false;
  s.frame = "{{300, 200}, {900, 650}}";
  f.window(1).setSession(s);
  f.windowPort(1).close();
  f.queue.runUntilIdle();
  ASSERT_EQ(f.studio->documents().size(), 1u);
  ASSERT_EQ(f.studio->lastClosed(), s);

  f.studio->reopenClosed();
  ASSERT_EQ(f.studio->documents().size(), 2u);
  EXPECT_EQ(f.window(1).session(), s);
  EXPECT_EQ(f.window(1).bootstrap(), Bootstrap::recovery("closed-doc", false));
  // The frame text reads as origin, then size: {{300, 200}, {900, 650}} becomes x 300, y 200,
  // width 900, height 650.
  EXPECT_EQ(f.windowPort(1).frame(), (WindowFrame{300, 200, 900, 650}));
  // Reopening uses up the remembered session, which is why the second call finds nothing to open.
  EXPECT_FALSE(f.studio->lastClosed());
  EXPECT_EQ(storedSessions(f).as_array().size(), 2u);

  f.studio->reopenClosed();
  EXPECT_EQ(f.studio->documents().size(), 2u) << "the second time does nothing";
}

TEST(StudioSessionsTest, everyWindowChangeRewritesTheWholeStoredArray) {
  StudioFixture f;
  f.launch();
  f.studio->command("new");
  int writes = f.defaults.writes;
  f.windowPort(1).userMove({10, 10, 900, 700});
  f.windowPort(0).becomeKey();
  f.makeReady(f.window(0), StudioFixture::state("d0"));
  // The move, the change of key window and the document becoming ready must add up to at least
  // three writes; a single change may write more than once.
  EXPECT_GE(f.defaults.writes, writes + 3);
  EXPECT_EQ(storedSessions(f), (json::Array{f.window(0).session().record(), f.window(1).session().record()}));
  f.windowPort(1).close();
  f.windowPort(0).close();
  // Not the same as a missing key: an empty array makes the next launch start a new document,
  // while a missing one gives restoreActive.
  EXPECT_EQ(storedSessions(f), json::Array{}) << "closing the last window stores an empty array";
}

}  // namespace
}  // namespace zorla
