// A window's look at its saved file and its live-context publishing, driven
// through the application's timer over fake page, clock, snapshot and worker,
// with real files in a private folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "main/live/LiveContextFile.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::StudioFixture;
using testing::TempFolder;
using testing::modeOf;
using testing::readFile;
using testing::writeFile;

// Both notices are compared word for word with the text argument handed to the page, so a change
// of wording has to be made here as well.
constexpr const char* kInvalidNotice =
    "The saved file changed outside Zorla but is not a valid copy of this project. It was not loaded.";
constexpr const char* kDirtyNotice =
    "The saved file changed outside Zorla. Your unsaved edits are kept; Save will ask before replacing it.";

// With the id kept and the name changed, this gives a new revision of the same project: different
// bytes and so a different fingerprint. Neither value is escaped for JSON.
std::string projectText(const std::string& id, const std::string& name) {
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":")" + name + R"(","pages":[]})";
}

// A launched application with one window bound to a saved project whose
// page is ready.
struct Saved {
  // Start state for most tests here. Opening the file gives the session its path and fingerprint,
  // and the setup's own page calls are cleared at the end, so what a test takes later was caused
  // by the test.
  StudioFixture f;
  TempFolder dir;
  std::filesystem::path file;
  // Belongs to the studio's list of documents. After a test closes the window, go on with members
  // that do not pass through this pointer, such as sidecar().
  DocumentWindow* w = nullptr;

  Saved() {
    f.launch();
    file = dir.write("Board.ixa", projectText("doc-1", "Board"));
    EXPECT_TRUE(f.studio->openURL(file));
    w = f.studio->documents().back().get();
    f.makeReady(*w, StudioFixture::state("doc-1"));
    web().calls().clear();
  }

  FakeWebPort& web() { return f.webOf(*w); }
  FakeWindowPort& port() { return f.portOf(*w); }
  std::filesystem::path sidecar() const { return LiveContextFile::url(file); }

  // Page requests of one kind, oldest first, taken off the fake's list.
  std::vector<FakeWebPort::Call> take(std::string_view request) {
    // The request name is matched with its quotes, so one name cannot match as a part of a longer
    // one. Calls are moved out together with their done callbacks, which lets a test answer them
    // much later, and a following take sees newer requests alone.
    std::vector<FakeWebPort::Call> found;
    auto& calls = web().calls();
    for (auto it = calls.begin(); it != calls.end();) {
      if (it->body.find("'" + std::string(request) + "'") != std::string::npos) {
        found.push_back(std::move(*it));
        it = calls.erase(it);
      } else {
        ++it;
      }
    }
    return found;
  }
  // One timer tick.
  void tick() { f.queue.advance(1s); }
  // Answers as the page would and runs what follows from it, so a test can check the resulting
  // state on its next line.
  void answer(FakeWebPort::Call& call, json::Value value) {
    call.done(std::optional<json::Value>(std::move(value)));
    f.queue.runUntilIdle();
  }
  // Sends the state message through the page's usual channel, so the window learns about unsaved
  // edits the way it does in real use.
  void reportDirty(bool dirty) {
    f.post(*w, json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-1", "Board", dirty)}});
  }
  // Rewrites the project as another program would: new content, new stamp.
  void rewrite(const std::string& text) { writeFile(file, text); }
};

TEST(DocumentWindowLiveTest, anOutsideRewriteIsOfferedToThePageAndReloadedAsTheNewRevision) {
  Saved s;
  const std::string changed = projectText("doc-1", "Renamed");
  s.rewrite(changed);
  s.tick();
  auto offers = s.take("external-document");
  ASSERT_EQ(offers.size(), 1u);
  EXPECT_EQ(offers[0].body, "return await window.__studioNative('external-document',raw);");
  EXPECT_EQ(offers[0].arguments.at("raw"), json::Value(changed));
  // The first offer has not been answered yet. Offering again now could reload the page twice for
  // one change.
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty()) << "one request at a time";

  s.answer(offers[0], "reloaded");
  // The window takes over the fingerprint of the text it offered. Without that, the next save
  // would treat the file as changed by someone else.
  EXPECT_EQ(s.w->session().fingerprint, ProjectFileSafety::fingerprint(changed));
  EXPECT_FALSE(s.w->live().state().syncing);
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
}

TEST(DocumentWindowLiveTest, anIdenticalRewriteIsReadButNotOffered) {
  Saved s;
  // The same bytes written again: the stamp may differ but the content does not. The check of the
  // stamp below shows that the look took place, so the missing offer is a decision and not a
  // missed tick.
  s.rewrite(readFile(s.file));
  s.tick();
  EXPECT_TRUE(s.w->live().state().stamp) << "the file was looked at";
  EXPECT_TRUE(s.take("external-document").empty());
}

TEST(DocumentWindowLiveTest, theLockFileHoldsTheChangeBackUntilItIsGoneAndStays) {
  Saved s;
  // The existence of the lock is what counts; an empty file will do.
  const auto lock = ProjectFileSafety::lockPath(s.file);
  writeFile(lock, "");
  s.rewrite(projectText("doc-1", "Locked"));
  s.tick();
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
  // The look must not record the stamp while the lock is there. If it did, the change would count
  // as seen and would not be offered after the lock is gone.
  EXPECT_FALSE(s.w->live().state().stamp);
  // The lock belongs to whoever is writing the file, so the look leaves it in place.
  EXPECT_TRUE(std::filesystem::exists(lock));
  std::filesystem::remove(lock);
  s.tick();
  EXPECT_EQ(s.take("external-document").size(), 1u);
}

TEST(DocumentWindowLiveTest, aLinkOrAFolderAtTheProjectPathIsNeverRead) {
  Saved s;
  // A valid copy with the matching id, so that following the link would lead to an offer. The
  // empty result below therefore comes from the link itself and not from the content.
  const auto copy = s.dir.write("copy.ixa", projectText("doc-1", "Through a link"));
  std::filesystem::remove(s.file);
  std::filesystem::create_symlink(copy, s.file);
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
  std::filesystem::remove(s.file);
  std::filesystem::create_directory(s.file);
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
  // Checked at the end, so it covers the link and the folder: both are passed over without telling
  // the user that the file is invalid.
  EXPECT_TRUE(s.take("external-notice").empty());
}

TEST(DocumentWindowLiveTest, aForeignOrInvalidFileIsNoticedOncePerRevision) {
  Saved s;
  // Well-formed, but with another project's id. It gets the same notice as broken text, because it
  // is not a copy of this project either.
  s.rewrite(projectText("someone-else", "Other"));
  s.tick();
  auto notices = s.take("external-notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].body, "return await window.__studioNative('external-notice',text);");
  EXPECT_EQ(notices[0].arguments.at("text"), kInvalidNotice);
  EXPECT_FALSE(notices[0].done) << "nothing waits for the notice";

  // Touched, same bytes: refused already.
  s.rewrite(projectText("someone-else", "Other"));
  s.tick();
  EXPECT_TRUE(s.take("external-notice").empty());

  // Different bytes make a new revision, so the earlier refusal no longer applies and a second
  // notice is due.
  s.rewrite("not json at all");
  s.tick();
  EXPECT_EQ(s.take("external-notice").size(), 1u);
  EXPECT_TRUE(s.take("external-document").empty());
}

TEST(DocumentWindowLiveTest, aBusyPageIsAskedAgainThreeSecondsAfterTheLook) {
  Saved s;
  const std::string changed = projectText("doc-1", "Busy");
  s.rewrite(changed);
  s.tick();
  auto offers = s.take("external-document");
  ASSERT_EQ(offers.size(), 1u);
  // The look was at second 1. The ticks at seconds 2 and 3 stay quiet, and the one at second 4,
  // three seconds after the look, offers the same text again.
  s.answer(offers[0], "busy");
  s.tick();
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
  s.tick();
  offers = s.take("external-document");
  ASSERT_EQ(offers.size(), 1u) << "the same revision, without any further change";
  EXPECT_EQ(offers[0].arguments.at("raw"), json::Value(changed));
}

TEST(DocumentWindowLiveTest, aDirtyPageKeepsItsEditsAndIsOfferedTheFileAgainOnceClean) {
  Saved s;
  // The window already knows about the unsaved edits and still makes the offer. What happens next
  // depends on the page's answer, not on this flag.
  s.reportDirty(true);
  s.rewrite(projectText("doc-1", "Outside"));
  s.tick();
  auto offers = s.take("external-document");
  ASSERT_EQ(offers.size(), 1u);
  // The fingerprint of the file as last opened. It has to outlive the "dirty" answer, because
  // taking over the new one would let a save replace the outside change without asking.
  const auto before = s.w->session().fingerprint;
  s.answer(offers[0], "dirty");
  auto notices = s.take("external-notice");
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].arguments.at("text"), kDirtyNotice);
  EXPECT_EQ(s.w->session().fingerprint, before) << "the next save meets the conflict";
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());

  // Unlike a refused revision, one put off because of edits is kept in mind: the clean report
  // alone brings a new offer, with no further change to the file.
  s.reportDirty(false);
  s.tick();
  EXPECT_EQ(s.take("external-document").size(), 1u);
}

TEST(DocumentWindowLiveTest, aFailedOrUnknownAnswerRefusesTheRevisionSilently) {
  Saved s;
  s.rewrite(projectText("doc-1", "Refused"));
  s.tick();
  auto offers = s.take("external-document");
  ASSERT_EQ(offers.size(), 1u);
  // The page call itself fails. The revision is marked as refused, but no notice is sent, since
  // the file may be perfectly valid.
  offers[0].done(Error::own("The editor has not initialized", 1));
  s.f.queue.runUntilIdle();
  EXPECT_TRUE(s.w->live().state().refused);
  EXPECT_TRUE(s.take("external-notice").empty());
  // The same bytes again. A refusal goes by content, so a newer stamp does not bring the offer
  // back.
  s.rewrite(projectText("doc-1", "Refused"));
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
}

TEST(DocumentWindowLiveTest, aSheetOrASaveSuspendsTheLook) {
  Saved s;
  s.rewrite(projectText("doc-1", "Later"));
  // Any sheet on the window suspends the look, whatever it asks; this one has no callback because
  // its answer does not matter.
  s.f.sheets.beginSheet(s.port(), Alert{"Question", "", {}, std::nullopt}, nullptr);
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
  s.f.sheets.answerNext(0);
  // Starts as soon as the sheet is gone, so the change is held back by each of the two reasons in
  // turn. The single offer at the end shows that neither of them lost it.
  s.w->setSaveInFlight(true);
  s.tick();
  EXPECT_TRUE(s.take("external-document").empty());
  s.w->setSaveInFlight(false);
  s.tick();
  EXPECT_EQ(s.take("external-document").size(), 1u);
}

TEST(DocumentWindowLiveTest, theTimerRunsOutsideSelfTestsAndInTheIntegrationRunOnly) {
  const struct {
    std::vector<std::string> args;
    bool runs;
  } cases[] = {{{"zorla"}, true},
               {{"zorla", "--integration-smoke-test"}, true},
               {{"zorla", "--smoke-test"}, false},
               {{"zorla", "--lifecycle-smoke-test"}, false}};
  for (const auto& c : cases) {
    StudioFixture f(c.args);
    // The fixture may have timers of its own waiting, so the test looks at the difference that
    // start() makes: one more when the timer runs, none when it does not.
    const auto before = f.queue.pendingTimers();
    f.studio->liveTimer().start();
    EXPECT_EQ(f.queue.pendingTimers(), before + (c.runs ? 1 : 0)) << c.args.back();
  }
}

// --- publishing ---

json::Object pageSnapshot(const std::string& key, const std::string& name = "Board") {
  return json::Object{{"key", key},
                      {"documentId", "doc-1"},
                      {"documentName", name},
                      {"pageId", "p1"},
                      {"pageName", "Page 1"},
                      {"selection", json::Array{"a"}},
                      {"dirty", false},
                      {"viewport", json::Object{{"zoom", 1}, {"panX", 0}, {"panY", 0}}},
                      {"artwork", nullptr}};
}

// Opaque grey pixels. The width is widened before multiplying, so the pixel count is not worked
// out in int.
WebImage grey(int width, int height) {
  return WebImage{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, 0xFF808080u)};
}

// Returns an empty object when the file does not parse. The failure is recorded with EXPECT, since
// ASSERT cannot be used in a function that returns a value.
json::Object sidecarRecord(const Saved& s) {
  auto parsed = json::parse(readFile(s.sidecar()));
  EXPECT_TRUE(parsed && parsed->is_object());
  return parsed ? parsed->as_object() : json::Object{};
}

// Turns sharing on through the consent sheet.
void share(Saved& s) {
  s.w->live().toggleLiveContext();
  ASSERT_TRUE(s.f.sheets.answerNext(0));
  ASSERT_TRUE(s.w->session().shareLive);
}

// Answers the page's request and, for a visible window, the snapshot; the
// write then waits on the worker.
void answerPublish(Saved& s, FakeWebPort::Call& call, json::Object snapshot, std::optional<WebImage> image) {
  s.answer(call, std::move(snapshot));
  if (image) {
    ASSERT_EQ(s.web().snapshots.size(), 1u);
    auto done = std::move(s.web().snapshots.front());
    s.web().snapshots.pop_front();
    done(std::move(image));
    s.f.queue.runUntilIdle();
  } else {
    EXPECT_TRUE(s.web().snapshots.empty()) << "no screenshot of a hidden window";
  }
}

// First the background jobs, then the main queue, because the window's state is updated by what
// the worker posts back.
void runWorker(Saved& s) {
  s.f.background.runAll();
  s.f.queue.runUntilIdle();
}

TEST(DocumentWindowLiveTest, consentSheetAsksAndADeclineChangesNothing) {
  Saved s;
  s.w->live().toggleLiveContext();
  ASSERT_EQ(s.f.sheets.shown.size(), 1u);
  const Alert& alert = s.f.sheets.shown[0].alert;
  EXPECT_EQ(s.f.sheets.shown[0].window, &s.port());
  EXPECT_EQ(alert.message, "Share this window with local MCP tools?");
  EXPECT_EQ(alert.informative,
            "While sharing is on, Zorla keeps a private file beside this project containing its current page, "
            "selection, a screenshot of this window and rendered artwork, including unsaved changes. Local programs "
            "you run can read it. It stays on this computer and is removed when you turn sharing off or close the window.");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Share", "Cancel"}));
  // Button 1 is "Cancel". The tick after it shows that a declined question does not start
  // publishing later either.
  s.f.sheets.answerNext(1);
  s.tick();
  EXPECT_FALSE(s.w->session().shareLive);
  EXPECT_TRUE(s.take("live-context").empty());
  EXPECT_FALSE(std::filesystem::exists(s.sidecar()));
}

TEST(DocumentWindowLiveTest, sharingWritesAPrivateSidecarAndAsksOnlyForWhatChanged) {
  Saved s;
  share(s);
  auto requests = s.take("live-context");
  ASSERT_EQ(requests.size(), 1u) << "published at once";
  EXPECT_EQ(requests[0].body, "return await window.__studioNative('live-context',previous);");
  // An empty previous key means there is nothing to compare with, so the page has to send
  // everything.
  EXPECT_EQ(requests[0].arguments.at("previous"), "");
  answerPublish(s, requests[0], pageSnapshot("k1"), grey(3200, 2000));
  EXPECT_FALSE(std::filesystem::exists(s.sidecar())) << "written on the worker";
  runWorker(s);

  ASSERT_TRUE(std::filesystem::exists(s.sidecar()));
  // Readable and writable by the owner alone, because the file can hold unsaved work.
  EXPECT_EQ(modeOf(s.sidecar()), 0600u);
  auto record = sidecarRecord(s);
  EXPECT_EQ(record.at("format"), "zorla-live-context");
  EXPECT_EQ(record.at("documentId"), "doc-1");
  EXPECT_EQ(record.at("pid"), static_cast<std::int64_t>(::getpid()));
  EXPECT_EQ(record.at("savedRevision"), json::Value(*s.w->session().fingerprint));
  EXPECT_TRUE(std::regex_match(std::string(record.at("capturedAt").as_string()),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
  const auto& screenshot = record.at("screenshot").as_object();
  // The 3200 by 2000 snapshot is brought down to 1600 wide: a factor of 0.5, which makes the
  // height 1000.
  EXPECT_EQ(screenshot.at("width"), 1600);
  EXPECT_EQ(screenshot.at("height"), 1000);
  EXPECT_TRUE(Base64::decode(screenshot.at("data").as_string()));
  EXPECT_EQ(s.w->live().state().key, "k1");
  EXPECT_TRUE(s.w->live().state().visible);
  EXPECT_FALSE(s.w->live().state().publishing);

  s.tick();
  requests = s.take("live-context");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].arguments.at("previous"), "k1");
  // "unchanged" ends the publish right there: no screenshot, no job for the worker, and the
  // sidecar stays as it is.
  s.answer(requests[0], json::Object{{"unchanged", true}});
  EXPECT_TRUE(s.web().snapshots.empty());
  EXPECT_EQ(s.f.background.waiting(), 0u);
  EXPECT_FALSE(s.w->live().state().publishing);
}

TEST(DocumentWindowLiveTest, aMinimisedWindowPublishesWithoutAScreenshotAndAFullSnapshotEitherWay) {
  Saved s;
  share(s);
  auto requests = s.take("live-context");
  answerPublish(s, requests[0], pageSnapshot("k1"), grey(800, 600));
  runWorker(s);

  // The content has not changed, only whether the window can be seen. With "k1" as the previous
  // key the page could answer "unchanged", and the sidecar would keep its old screenshot.
  s.port().minimized = true;
  s.tick();
  requests = s.take("live-context");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].arguments.at("previous"), "") << "visibility changed";
  answerPublish(s, requests[0], pageSnapshot("k2"), std::nullopt);
  runWorker(s);
  // The member stays in the record as null, so readers can tell that there is no picture instead
  // of finding an old one.
  EXPECT_TRUE(sidecarRecord(s).at("screenshot").is_null());
  EXPECT_FALSE(s.w->live().state().visible);

  s.port().minimized = false;
  s.tick();
  requests = s.take("live-context");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].arguments.at("previous"), "");
  answerPublish(s, requests[0], pageSnapshot("k3"), grey(800, 600));
  runWorker(s);
  // Under the 1600 limit, so the width is kept.
  EXPECT_EQ(sidecarRecord(s).at("screenshot").as_object().at("width"), 800);
}

TEST(DocumentWindowLiveTest, aRejectedSnapshotWritesNothingAndKeepsTheKey) {
  Saved s;
  share(s);
  auto requests = s.take("live-context");
  // A complete answer that is wrong in just the document id, as if the page had moved on to
  // another project. One bad member is enough to drop it all.
  auto foreign = pageSnapshot("k1");
  foreign["documentId"] = "another";
  s.answer(requests[0], foreign);
  EXPECT_FALSE(s.w->live().state().publishing);
  // The rejected answer has ended that publish, so this tick can start a new one. If publishing
  // had stayed set, the request would come only after the long wait for an unanswered page.
  s.tick();
  requests = s.take("live-context");
  ASSERT_EQ(requests.size(), 1u);
  requests[0].done(Error::own("The editor has not initialized", 1));
  s.f.queue.runUntilIdle();
  EXPECT_FALSE(s.w->live().state().publishing);
  EXPECT_EQ(s.w->live().state().key, "");
  EXPECT_EQ(s.f.background.waiting(), 0u);
  EXPECT_FALSE(std::filesystem::exists(s.sidecar()));
}

TEST(DocumentWindowLiveTest, turningSharingOffWhileAWriteIsInFlightRemovesWhatItWrote) {
  Saved s;
  share(s);
  auto requests = s.take("live-context");
  answerPublish(s, requests[0], pageSnapshot("k1"), grey(10, 10));
  ASSERT_EQ(s.f.background.waiting(), 1u);
  // The write is already queued and cannot be taken back, so its completion has to notice that
  // sharing is off. Removing the sidecar at this moment alone would not be enough, as the file
  // would appear afterwards.
  s.w->live().toggleLiveContext();
  EXPECT_FALSE(s.w->session().shareLive);
  runWorker(s);
  EXPECT_FALSE(std::filesystem::exists(s.sidecar()));
  s.tick();
  EXPECT_TRUE(s.take("live-context").empty());
}

TEST(DocumentWindowLiveTest, aWriteThatLandsAfterTheWindowClosedIsRemoved) {
  Saved s;
  share(s);
  auto requests = s.take("live-context");
  answerPublish(s, requests[0], pageSnapshot("k1"), grey(10, 10));
  ASSERT_EQ(s.f.background.waiting(), 1u);
  // The job outlives its window. It still has to clean up, although there is no open window left
  // to receive its result.
  s.port().close();
  runWorker(s);
  EXPECT_FALSE(std::filesystem::exists(s.sidecar()));
  EXPECT_EQ(s.dir.entries(), std::set<std::string>{"Board.ixa"}) << "no temporary file either";
}

TEST(DocumentWindowLiveTest, anAbandonedPublishNeitherOverwritesANewerOneNorTouchesTheWindowsState) {
  Saved s;
  share(s);
  auto first = s.take("live-context");
  ASSERT_EQ(first.size(), 1u);
  // The page does not answer: publishing waits 15 seconds, then starts anew.
  for (int i = 0; i < 15; ++i) s.tick();
  EXPECT_TRUE(s.take("live-context").empty());
  s.tick();
  auto second = s.take("live-context");
  ASSERT_EQ(second.size(), 1u);
  answerPublish(s, second[0], pageSnapshot("k-new", "Newer"), grey(10, 10));
  runWorker(s);
  EXPECT_EQ(sidecarRecord(s).at("documentName"), "Newer");

  // The third request is left unanswered on purpose. A late result that reset the state without
  // checking whose it is would clear the third one's publishing flag.
  s.tick();
  auto third = s.take("live-context");
  ASSERT_EQ(third.size(), 1u);
  EXPECT_TRUE(s.w->live().state().publishing);

  // The abandoned one finally answers.
  answerPublish(s, first[0], pageSnapshot("k-old", "Older"), grey(10, 10));
  runWorker(s);
  EXPECT_EQ(sidecarRecord(s).at("documentName"), "Newer");
  EXPECT_EQ(s.w->live().state().key, "k-new");
  EXPECT_TRUE(s.w->live().state().publishing) << "the third publish is still in flight";
}

TEST(DocumentWindowLiveTest, nativeCommandTogglesSharingAndOffRemovesTheSidecar) {
  Saved s;
  s.f.studio->command("native-live-context");
  ASSERT_EQ(s.f.sheets.shown.size(), 1u);
  s.f.sheets.answerNext(0);
  auto requests = s.take("live-context");
  answerPublish(s, requests[0], pageSnapshot("k1"), grey(10, 10));
  runWorker(s);
  ASSERT_TRUE(std::filesystem::exists(s.sidecar()));
  // Turning off works within the command itself: the file is gone and the key is cleared without
  // running the queue or the worker. With an empty key, sharing again starts with a full snapshot.
  s.f.studio->command("native-live-context");
  EXPECT_FALSE(s.w->session().shareLive);
  EXPECT_EQ(s.w->live().state().key, "");
  EXPECT_FALSE(std::filesystem::exists(s.sidecar()));
  EXPECT_EQ(s.f.sheets.shown.size(), 1u) << "no question to turn it off";
}

TEST(DocumentWindowLiveTest, selfTestRunsAnswerTheConsentSheetOnTheNextTurn) {
  StudioFixture f({"zorla", "--integration-smoke-test"});
  TempFolder dir;
  f.launch();
  auto file = dir.write("Board.ixa", projectText("doc-1", "Board"));
  // The file is put into the session by hand, since the question needs a project path and this
  // test does not need a loaded page.
  auto session = f.window().session();
  session.file = file;
  f.window().setSession(session);
  // The button that the self test presses, by index. The value is used up by one question, so a
  // run has to set it again for the next.
  f.run->hooks().smokeAlertResponse = 0;
  f.window().live().toggleLiveContext();
  EXPECT_FALSE(f.run->hooks().smokeAlertResponse);
  // The answer comes a turn later, as it would from a person, so code after the toggle cannot rely
  // on an immediate result.
  EXPECT_FALSE(f.window().session().shareLive) << "not from inside the call";
  f.queue.runUntilIdle();
  EXPECT_TRUE(f.window().session().shareLive);
}

TEST(DocumentWindowLiveTest, aWindowWithoutAFileOrAReadyPageNeitherSyncsNorPublishes) {
  StudioFixture f;
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("doc-9"));
  f.window().live().toggleLiveContext();
  EXPECT_TRUE(f.sheets.shown.empty()) << "nothing to share without a file";
  // The page is ready but the window has no file. Clearing the setup's calls lets the three ticks
  // that follow show that the timer asks this page for nothing.
  f.web().calls().clear();
  f.queue.advance(3s);
  EXPECT_TRUE(f.web().calls().empty());
}

}  // namespace
}  // namespace zorla
