/*
 * Drives a window's close procedure through fake page, sheet and window ports and checks what it
 * tells its caller. A request asks the page for its state, may then put a question on a sheet, and
 * on Save calls the page's save before it decides. The tests play the page and the person: they
 * answer the recorded calls and sheets in that order and run the queue so that deferred work
 * happens. The result arrives through a callback, and the last tests follow it on to the real
 * closing of the window and its removal from the studio.
 */
#include <gtest/gtest.h>

#include <string>

#include "main/bridge/PageError.h"
#include "main/files/SaveFlow.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {
namespace {

using testing::StudioFixture;

// The helpers below find page calls by comparing the whole script text, so these two must match
// what the window sends character for character.
constexpr const char* kStateCall = "return await window.__studioState();";
constexpr const char* kSaveCall = "return await window.__studioSave();";
const std::string kUnavailable = "The editor cannot confirm that this project is saved.";

// What the close procedure told its caller.
struct Outcome {
  // Counted so that a callback run twice shows up as well as one that never ran. `allowed` stays
  // empty until then, which keeps "no answer yet" apart from a refusal.
  int calls = 0;
  std::optional<bool> allowed;
};

// The callback shares ownership of the outcome, so it can still run after a caller has ignored the
// returned pointer, as the busy test does with its first request.
std::shared_ptr<Outcome> requestClose(DocumentWindow& w) {
  auto outcome = std::make_shared<Outcome>();
  w.requestClose([outcome](bool allowed) {
    ++outcome->calls;
    outcome->allowed = allowed;
  });
  return outcome;
}

// Finishes the oldest page call whose script is `body`; false when there is none.
bool answerPage(FakeWebPort& web, const std::string& body, PageResult result) {
  auto& calls = web.calls();
  for (auto it = calls.begin(); it != calls.end(); ++it) {
    if (it->body != body) continue;
    // The callback is moved out and its entry erased before it runs. It may start another page
    // call, which changes this same list and could invalidate the iterator.
    auto done = std::move(it->done);
    calls.erase(it);
    done(std::move(result));
    return true;
  }
  return false;
}

// Counts only calls still waiting, since answerPage removes those it finishes.
int pageCalls(FakeWebPort& web, const std::string& body) {
  int n = 0;
  for (const auto& c : web.calls()) n += c.body == body ? 1 : 0;
  return n;
}

// The explicit optional keeps a JSON null, which is a value that is present, apart from the empty
// optional used below for a page that answers undefined.
PageResult pageValue(json::Value v) { return PageResult(std::optional<json::Value>(std::move(v))); }

// The page's answers to the close question, and what the window and its
// caller end with.
TEST(DocumentWindowCloseTest, closeProcedureFollowsThePageAndThePersonsAnswer) {
  // A page that was never ready lets the window close without a question. One that is reloading
  // had a document whose state cannot be read now, so the person is asked.
  enum class Page { neverReady, reloading, ready };
  struct Case {
    const char* label;
    Page page;
    std::optional<PageResult> state;  // the page's answer to the state call
    std::optional<std::string> sheet;  // the question shown, if any
    // Index into the buttons of the question shown, and the two questions order them differently.
    // With the unavailable text 0 is Cancel and 1 closes; with the save text 0 is Save, 1 is
    // Cancel and 2 is Don't Save.
    std::optional<int> button;
    std::optional<PageResult> save;  // the page's answer to the save call
    // Decides the state posted while the save runs. It is separate from the save call's own answer
    // because closing needs both to be good.
    bool cleanAfterSave;
    bool allowed;
    // True only where the person chose to close without saving; a clean close and a saved one
    // leave it false.
    bool discarded;
    std::optional<std::string> errorAlert;
  };
  const auto clean = pageValue(StudioFixture::state("doc-1", "Board", false));
  const auto dirty = pageValue(StudioFixture::state("doc-1", "Board", true));
  const std::string question = "Save changes to Board?";
  // The save rows show that neither sign of success is enough alone. An answer of true with a
  // state still dirty refuses, and so does an answer of false with a clean state. The number 1 is
  // not taken for true. An unusable answer to the state call, whether an error, null, undefined or
  // an object with an empty id, leads to the unavailable question instead of being read as clean.
  const Case cases[] = {
      {"never ready", Page::neverReady, {}, {}, {}, {}, false, true, false, {}},
      {"reloading, Cancel", Page::reloading, {}, kUnavailable, 0, {}, false, false, false, {}},
      {"reloading, Close Without Saving", Page::reloading, {}, kUnavailable, 1, {}, false, true, true, {}},
      {"clean", Page::ready, clean, {}, {}, {}, false, true, false, {}},
      {"page throws", Page::ready, PageResult(pageScriptError("The editor has not initialized")), kUnavailable, 0, {},
       false, false, false, {}},
      {"page answers a number", Page::ready, pageValue(4), kUnavailable, 1, {}, false, true, true, {}},
      {"page answers null", Page::ready, pageValue(nullptr), kUnavailable, 0, {}, false, false, false, {}},
      {"page answers undefined", Page::ready, PageResult(std::optional<json::Value>()), kUnavailable, 0, {}, false,
       false, false, {}},
      {"page answers an invalid state", Page::ready, pageValue(json::Object{{"id", ""}, {"name", "x"}}), kUnavailable,
       0, {}, false, false, false, {}},
      {"dirty, Cancel", Page::ready, dirty, question, 1, {}, false, false, false, {}},
      {"dirty, Don't Save", Page::ready, dirty, question, 2, {}, false, true, true, {}},
      {"dirty, Save, saved clean", Page::ready, dirty, question, 0, pageValue(true), true, true, false, {}},
      {"dirty, Save, true but still dirty", Page::ready, dirty, question, 0, pageValue(true), false, false, false, {}},
      {"dirty, Save, page says false", Page::ready, dirty, question, 0, pageValue(false), true, false, false, {}},
      {"dirty, Save, page answers 1", Page::ready, dirty, question, 0, pageValue(1), true, false, false, {}},
      {"dirty, Save, page throws", Page::ready, dirty, question, 0,
       PageResult(pageScriptError("Save did not complete")), false, false, false, "Project could not be saved"},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.launch();
    auto& w = f.window();
    if (c.page != Page::neverReady) f.makeReady(w, StudioFixture::state("doc-1", "Board", false));
    if (c.page == Page::reloading) f.web().startNavigation();
    // Set beforehand so that the rows expecting false prove that a request clears the flag left by
    // an earlier close.
    w.setLastCloseDiscarded(true);

    auto outcome = requestClose(w);
    f.queue.runUntilIdle();
    // A page that is not ready is not asked at all; the procedure goes straight to its verdict or
    // its question.
    EXPECT_EQ(pageCalls(f.web(), kStateCall), c.state ? 1 : 0) << c.label;
    if (c.state) {
      EXPECT_TRUE(w.closing()) << c.label;
      ASSERT_TRUE(answerPage(f.web(), kStateCall, *c.state)) << c.label;
      f.queue.runUntilIdle();
    }
    if (c.sheet) {
      ASSERT_EQ(f.sheets.shown.size(), 1u) << c.label;
      EXPECT_EQ(f.sheets.shown[0].alert.message, *c.sheet) << c.label;
      EXPECT_EQ(f.sheets.shown[0].window, &w.window()) << c.label;
      // Tests the optional itself: the caller has heard nothing while the sheet is up.
      EXPECT_FALSE(outcome->allowed) << c.label;
      EXPECT_TRUE(w.closing()) << c.label;
      f.sheets.answerNext(*c.button);
      f.queue.runUntilIdle();
    } else {
      EXPECT_TRUE(f.sheets.shown.empty()) << c.label;
    }
    if (c.save) {
      ASSERT_EQ(pageCalls(f.web(), kSaveCall), 1) << c.label;
      // Choosing Save settles nothing yet; the caller waits for the page to finish.
      EXPECT_FALSE(outcome->allowed) << c.label;
      // The page reports its state as its save goes through.
      f.post(w, json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-1", "Board", !c.cleanAfterSave)}});
      answerPage(f.web(), kSaveCall, *c.save);
      f.queue.runUntilIdle();
    } else {
      EXPECT_EQ(pageCalls(f.web(), kSaveCall), 0) << c.label;
    }
    EXPECT_EQ(outcome->calls, 1) << c.label;
    EXPECT_EQ(outcome->allowed, c.allowed) << c.label;
    EXPECT_EQ(w.lastCloseDiscarded(), c.discarded) << c.label;
    // The flag has to drop on refusals too, because a window still marked as closing refuses the
    // next request as busy.
    EXPECT_FALSE(w.closing()) << c.label;
    EXPECT_FALSE(f.windowPort().closed()) << c.label << ": requestClose never closes the window itself";
    // A failed save puts a second sheet on the same window. The caller was answered above without
    // anyone dismissing it.
    if (c.errorAlert) {
      ASSERT_EQ(f.sheets.shown.size(), 2u) << c.label;
      EXPECT_EQ(f.sheets.shown[1].alert.message, *c.errorAlert);
      EXPECT_EQ(f.sheets.shown[1].alert.informative, ErrorWords::reason(pageScriptError("Save did not complete")));
      EXPECT_EQ(f.sheets.shown[1].window, &w.window());
    }
  }
}

// The parts are joined without escaping, so id and name must not contain quotes or backslashes.
std::string projectText(const std::string& id, const std::string& name) {
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":")" + name + R"(","pages":[]})";
}

// What another program can leave at the path of a clean window's saved file.
enum class Outside { untouched, validCopy, invalid, foreign, deleted, movedAway, link };

// Binds the first window to `file` as saved with its current bytes, ready and
// clean, then lets `outside` happen to the file.
DocumentWindow& savedWindow(StudioFixture& f, const testing::TempFolder& dir, Outside outside) {
  auto& w = f.window();
  const auto file = dir / "Board.ixa";
  testing::writeFile(file, projectText("doc-1", "Board"));
  // This is a copy, so the window sees the new file and fingerprint only once setSession hands
  // them back.
  auto s = w.session();
  s.file = file;
  // Taken over the same text that was just written, so the session matches the disk until the
  // switch below changes it.
  s.fingerprint = ProjectFileSafety::fingerprint(projectText("doc-1", "Board"));
  w.setSession(s);
  f.makeReady(w, StudioFixture::state("doc-1", "Board", false));
  // The change comes last, after the window is bound and ready. The session therefore still holds
  // the old path and fingerprint when the close request looks at the file.
  switch (outside) {
    case Outside::untouched: break;
    case Outside::validCopy: testing::writeFile(file, projectText("doc-1", "Changed on disk")); break;
    case Outside::invalid: testing::writeFile(file, "{ not a project"); break;
    case Outside::foreign: testing::writeFile(file, projectText("another-document", "Foreign")); break;
    case Outside::deleted: std::filesystem::remove(file); break;
    case Outside::movedAway: std::filesystem::rename(file, dir / "Elsewhere.ixa"); break;
    // The link leads to the very bytes that were saved, so reading through it would find nothing
    // wrong. The case shows that a link at the path counts as a lost file all the same.
    case Outside::link:
      std::filesystem::rename(file, dir / "Elsewhere.ixa");
      std::filesystem::create_symlink(dir / "Elsewhere.ixa", file);
      break;
  }
  return w;
}

// A clean window whose saved file no longer holds its document would lose
// its content on closing: it asks as an edited window does, while its title
// and reported state stay clean.
TEST(DocumentWindowCloseTest, cleanWindowAsksWhenItsSavedFileNoLongerHoldsItsDocument) {
  struct Case {
    const char* label;
    Outside outside;
    bool asks;
  };
  // What matters is whose document the file holds, not whether its bytes are unchanged. The valid
  // copy has another name and so another fingerprint, but its id is still doc-1 and nothing is
  // asked. The foreign copy is just as well formed, yet its id differs, so closing asks.
  const Case cases[] = {
      {"the file as saved", Outside::untouched, false},
      {"a valid copy written outside", Outside::validCopy, false},
      {"invalid bytes", Outside::invalid, true},
      {"another document's copy", Outside::foreign, true},
      {"deleted", Outside::deleted, true},
      {"moved away", Outside::movedAway, true},
      {"replaced by a link", Outside::link, true},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.launch();
    testing::TempFolder dir;
    auto& w = savedWindow(f, dir, c.outside);
    // Read before the request, so the later comparison shows that asking did not mark the title as
    // edited.
    const std::string title = f.windowPort().title();
    auto outcome = requestClose(w);
    // The page reports a clean state in every row, so a question can only come from the look at
    // the file.
    ASSERT_TRUE(answerPage(f.web(), kStateCall, pageValue(StudioFixture::state("doc-1", "Board", false)))) << c.label;
    f.queue.runUntilIdle();
    EXPECT_EQ(f.windowPort().title(), title) << c.label;
    EXPECT_FALSE(w.session().dirty) << c.label;
    ASSERT_TRUE(w.state()) << c.label;
    EXPECT_FALSE(w.state()->dirty) << c.label;
    // Without a question the request must already be allowed at this point.
    if (!c.asks) {
      EXPECT_TRUE(f.sheets.shown.empty()) << c.label;
      EXPECT_EQ(outcome->allowed, true) << c.label;
      continue;
    }
    ASSERT_EQ(f.sheets.shown.size(), 1u) << c.label;
    EXPECT_EQ(f.sheets.shown[0].alert.message, "Save changes to Board?") << c.label;
    EXPECT_FALSE(outcome->allowed) << c.label;
    f.sheets.answerNext(1);  // Cancel
    f.queue.runUntilIdle();
    EXPECT_EQ(outcome->allowed, false) << c.label;
    EXPECT_FALSE(w.closing()) << c.label;
  }
}

// Save at that question goes through the page's save, which asks before
// replacing what is on disk now, as for any outside change.
TEST(DocumentWindowCloseTest, savingAWindowWhoseFileWasLostAsksBeforeReplacingIt) {
  struct Case {
    const char* label;
    Outside outside;
    std::string_view message;
    int answer;
  };
  // A file that is present but different gets the changed message, and one that is gone gets the
  // removed message. The answers are button indices of that second sheet, not of the close
  // question.
  const Case cases[] = {
      {"invalid bytes, Cancel", Outside::invalid, SaveFlow::kChangedMessage, SaveFlow::kCancel},
      {"invalid bytes, Overwrite", Outside::invalid, SaveFlow::kChangedMessage, SaveFlow::kOverwrite},
      {"another document's copy, Cancel", Outside::foreign, SaveFlow::kChangedMessage, SaveFlow::kCancel},
      {"deleted, Overwrite", Outside::deleted, SaveFlow::kRemovedMessage, SaveFlow::kOverwrite},
  };
  for (const auto& c : cases) {
    StudioFixture f;
    f.launch();
    testing::TempFolder dir;
    auto& w = savedWindow(f, dir, c.outside);
    const auto file = dir / "Board.ixa";
    const bool existed = std::filesystem::exists(file);
    // A deleted file has no bytes to read, so empty text takes their place both here and in the
    // comparison made while the sheet is up.
    const std::string before = existed ? testing::readFile(file) : "";
    auto outcome = requestClose(w);
    answerPage(f.web(), kStateCall, pageValue(StudioFixture::state("doc-1", "Board", false)));
    f.sheets.answerNext(0);  // Save
    f.queue.runUntilIdle();
    // The close procedure writes nothing itself; Save only starts the page's own save, which the
    // test now plays.
    ASSERT_EQ(pageCalls(f.web(), kSaveCall), 1) << c.label;
    // The page's save posts the document as it does for Save.
    const std::string ours = projectText("doc-1", "Board");
    // This is the message that reaches the save flow, and the reply is kept so it can be read once
    // the sheet is answered.
    auto saved = f.post(w, json::Object{{"type", "save"}, {"name", "Board.ixa"}, {"data", ours}});
    f.queue.runUntilIdle();
    ASSERT_EQ(f.sheets.shown.size(), 2u) << c.label;
    EXPECT_EQ(f.sheets.shown[1].alert.message, c.message) << c.label;
    EXPECT_EQ(existed ? testing::readFile(file) : "", before) << c.label << ": nothing replaced before the answer";
    f.sheets.answerNext(c.answer);
    f.queue.runUntilIdle();
    ASSERT_TRUE(saved->answered) << c.label;
    const bool overwritten = c.answer == SaveFlow::kOverwrite;
    // Cancel is an ordinary reply of false, not an error, so a value has to be there for both
    // answers.
    ASSERT_TRUE(saved->value) << c.label << ": " << saved->error;
    EXPECT_EQ(*saved->value, json::Value(overwritten)) << c.label;
    // The page's save call passes on what its post was told. True lets the close go through and
    // false refuses it, which is why one flag serves all the expectations here.
    answerPage(f.web(), kSaveCall, pageValue(overwritten));
    f.queue.runUntilIdle();
    EXPECT_EQ(outcome->allowed, overwritten) << c.label;
    if (overwritten) {
      EXPECT_EQ(testing::readFile(file), ours) << c.label;
    } else {
      // Only rows with a file on disk get here, since the deleted row overwrites, so the read has
      // something to open.
      EXPECT_EQ(testing::readFile(file), before) << c.label;
    }
  }
}

TEST(DocumentWindowCloseTest, questionsCarryTheirTextsAndButtons) {
  StudioFixture f;
  f.launch();
  auto& w = f.window();
  // Three sheets are begun and none is answered. The first confirmClose runs before the window has
  // a state and the second after it got one with an empty name, so they land at indices 1 and 2
  // with different messages.
  w.closeUnavailable([](bool) {});
  w.confirmClose([](bool) {});
  f.makeReady(w, StudioFixture::state("doc-1", "", true));
  w.confirmClose([](bool) {});
  ASSERT_EQ(f.sheets.shown.size(), 3u);
  const Alert& unavailable = f.sheets.shown[0].alert;
  EXPECT_EQ(unavailable.message, kUnavailable);
  EXPECT_EQ(unavailable.informative,
            "Cancel to keep this window open. Closing may lose changes that have not reached local recovery.");
  EXPECT_EQ(unavailable.buttons, (std::vector<std::string>{"Cancel", "Close Without Saving"}));
  const Alert& confirm = f.sheets.shown[1].alert;
  EXPECT_EQ(confirm.message, "Save changes to this project?") << "a window without a state";
  EXPECT_EQ(confirm.informative,
            "Your changes will be lost from this window if you close without saving. A local recovery copy is kept "
            "when storage is available.");
  // This order gives meaning to the indices 0, 1 and 2 with which the other tests answer the save
  // question.
  EXPECT_EQ(confirm.buttons, (std::vector<std::string>{"Save", "Cancel", "Don\u2019t Save"}));
  EXPECT_EQ(confirm.cancelButton, 1) << "Escape chooses Cancel";
  EXPECT_EQ(f.sheets.shown[2].alert.message, "Save changes to ?") << "the name as reported, even empty";
}

TEST(DocumentWindowCloseTest, busyWindowRefusesAtOnceWithoutAskingThePage) {
  // A plain enum, so that a failing check can print the value as a number.
  enum Busy { closing, saving, sheet, panel };
  for (Busy busy : {closing, saving, sheet, panel}) {
    StudioFixture f;
    f.launch();
    auto& w = f.window();
    f.makeReady(w, StudioFixture::state("doc-1", "Board", true));
    // This first request is left unanswered, which keeps the window in its closing state.
    if (busy == closing) requestClose(w);
    if (busy == saving) w.setSaveInFlight(true);
    if (busy == sheet) f.sheets.beginSheet(w.window(), Alert{"Other", "", {}, std::nullopt}, [](int) {});
    if (busy == panel) f.panels.beginSavePanel(w.window(), SavePanelRequest{}, [](PanelAnswer) {});
    // Counted after the set-up because the closing case already has one call waiting. A second
    // request must leave that at 1, and the other cases at 0.
    int calls = pageCalls(f.web(), kStateCall);
    auto outcome = requestClose(w);
    // The queue has not been run, so the refusal has to come within the request itself.
    EXPECT_EQ(outcome->allowed, false) << busy;
    EXPECT_EQ(pageCalls(f.web(), kStateCall), calls) << busy;
    // Refusing the second request must not clear the flag that belongs to the first, nor set it in
    // the other cases.
    EXPECT_EQ(w.closing(), busy == closing) << busy;
  }
}

TEST(DocumentWindowCloseTest, cleanStateFromThePageIsAppliedToTheWindow) {
  StudioFixture f;
  f.launch();
  auto& w = f.window();
  f.makeReady(w, StudioFixture::state("doc-1", "Board", true));
  auto outcome = requestClose(w);
  // Name and dirty both differ from what the window knew, so the new title and the clean session
  // can only come from this answer.
  answerPage(f.web(), kStateCall, pageValue(StudioFixture::state("doc-1", "Renamed", false)));
  EXPECT_EQ(outcome->allowed, true);
  EXPECT_EQ(f.windowPort().title(), "Renamed");
  EXPECT_FALSE(w.session().dirty);
}

TEST(DocumentWindowCloseTest, closeButtonAsksAndClosesOnlyWhenAllowed) {
  StudioFixture f;
  f.launch();
  // Taken before closing, because the studio's list is empty afterwards and the test still reads
  // the window through this pointer.
  auto w = f.studio->documents().at(0);
  auto& port = f.portOf(*w);
  auto& web = f.webOf(*w);
  f.makeReady(*w, StudioFixture::state("doc-1", "Board", true));
  port.userClose();
  EXPECT_FALSE(port.closed());
  answerPage(web, kStateCall, pageValue(StudioFixture::state("doc-1", "Board", true)));
  f.sheets.answerNext(1);  // Cancel
  f.queue.runUntilIdle();
  EXPECT_FALSE(port.closed());
  EXPECT_EQ(f.studio->documents().size(), 1u);

  // A second press shows that a cancelled close leaves the window able to ask again from the
  // start.
  port.userClose();
  answerPage(web, kStateCall, pageValue(StudioFixture::state("doc-1", "Board", true)));
  f.sheets.answerNext(2);  // Don't Save
  f.queue.runUntilIdle();
  EXPECT_TRUE(port.closed());
  EXPECT_TRUE(w->approved());
  EXPECT_TRUE(f.studio->documents().empty());
  EXPECT_TRUE(f.studio->lastClosed());
}

TEST(DocumentWindowCloseTest, windowThatNeverBecameReadyClosesAtOnce) {
  StudioFixture f;
  f.launch();
  auto w = f.studio->documents().at(0);
  f.portOf(*w).userClose();
  // Neither the queue nor the page had a turn, so the window closes within the press itself.
  EXPECT_TRUE(f.portOf(*w).closed());
  EXPECT_TRUE(f.webOf(*w).calls().empty());
  EXPECT_TRUE(f.studio->documents().empty());
}

TEST(DocumentWindowCloseTest, approvedWindowClosesWithoutAsking) {
  StudioFixture f;
  f.launch();
  auto w = f.studio->documents().at(0);
  f.makeReady(*w, StudioFixture::state("doc-1", "Board", true));
  // The state is dirty, yet no page call or sheet follows: this path takes the approval as given
  // and skips the procedure.
  w->closeApproved();
  EXPECT_TRUE(f.portOf(*w).closed());
  EXPECT_TRUE(f.sheets.shown.empty());
  EXPECT_EQ(pageCalls(f.webOf(*w), kStateCall), 0);
}

TEST(DocumentWindowCloseTest, selfTestAlertResponseAnswersTheNextSaveQuestionOnce) {
  StudioFixture f({"zorla", "--lifecycle-smoke-test"});
  f.launch();
  f.run->hooks().smokeReadyOverride = [](const std::shared_ptr<DocumentWindow>&) {};
  auto& w = f.window();
  f.makeReady(w, StudioFixture::state("doc-1", "Board", true));
  // Index 2 is Don't Save, which is why the close ends allowed and marked as discarded.
  f.run->hooks().smokeAlertResponse = 2;
  auto outcome = requestClose(w);
  answerPage(f.web(), kStateCall, pageValue(StudioFixture::state("doc-1", "Board", true)));
  // The response is cleared as soon as the question comes up, before its click takes effect, so no
  // other question can use it.
  EXPECT_FALSE(f.run->hooks().smokeAlertResponse);
  EXPECT_FALSE(outcome->allowed) << "clicked on the next turn, not at once";
  f.queue.runUntilIdle();
  EXPECT_EQ(outcome->allowed, true);
  EXPECT_TRUE(w.lastCloseDiscarded());

  // Used up: the next question waits for a person.
  auto second = requestClose(w);
  answerPage(f.web(), kStateCall, pageValue(StudioFixture::state("doc-1", "Board", true)));
  // Gives a repeated automatic click its chance to run, so the missing answer below means that
  // none was queued.
  f.queue.runUntilIdle();
  EXPECT_FALSE(second->allowed);
  EXPECT_TRUE(f.sheets.hasSheet(w.window()));
}

TEST(DocumentWindowCloseTest, windowClosedBeforeThePageAnswersRefuses) {
  StudioFixture f;
  f.launch();
  auto w = f.studio->documents().at(0);
  f.makeReady(*w, StudioFixture::state("doc-1", "Board", true));
  auto outcome = requestClose(*w);
  // Closes the window while its state call is still waiting for the page.
  w->closeApproved();
  // The late answer is clean, which would allow closing in a window still open. The waiting caller
  // is told no instead, and is not left without an answer.
  answerPage(f.webOf(*w), kStateCall, pageValue(StudioFixture::state("doc-1", "Board", false)));
  EXPECT_EQ(outcome->allowed, false);
}

}  // namespace
}  // namespace zorla
