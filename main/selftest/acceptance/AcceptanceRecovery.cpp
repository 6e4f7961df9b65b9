// The recovery groups: an edit journalled before a real kill of the page's
// web process comes back replayed in the same window, undoes together with
// the history stored before the kill, and saves; two starts ended by kills
// put the page in safe mode, and "Restart normally" returns to the document.
// And a window closed and brought back with Reopen Closed Window keeps its
// undo history.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "main/bridge/Bootstrap.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// Labels passed to check() as the claims are settled. Some are reported with a literal true,
// because reaching that callback is the proof: the page script before it contains waits that would
// have ended the run had the claim failed.
constexpr std::string_view kJournalBefore = "journal entry exists before the kill";
constexpr std::string_view kSameWindow = "the same window returns after a real WebContent kill";
constexpr std::string_view kBothUndo =
    "replayed edit and the Undo history stored before the kill both undo in the new renderer";
constexpr std::string_view kSaves = "the recovered project saves to a file before the start failures";
constexpr std::string_view kSafeMode = "two starts ended by a real renderer kill enter safe mode";
constexpr std::string_view kRestart = "Restart normally returns to the same document and file binding after safe mode";
constexpr std::string_view kReopened = "Reopen Closed Window restores the project in a new renderer";
constexpr std::string_view kReopenUndo = "Undo history saved with the project still undoes after close and reopen";

// A JavaScript expression without a closing semicolon, so it can be spliced into comparisons and
// object literals as well as assignments.
constexpr std::string_view kPages = "document.querySelectorAll('.pages-list button').length";

// Returns the storage key already encoded as a JSON string, quotes included, so callers paste it
// straight between the parentheses of localStorage.getItem(). For "accept-reopen" that is the
// quoted text "zorla-crash-journal-v1:accept-reopen".
std::string journalKey(std::string_view id) { return Studio::json(json::Value("zorla-crash-journal-v1:" + std::string(id))); }

// One edit left to settle into the page's stored history: the journal item
// clears once the autosave took it (or the bound passes).
std::string settledEdit() {
  // The loop looks at the journal about every 20 ms for at most 6 s and does not throw when the
  // time runs out, so the script returns true either way. The fixed 1.4 s after it gives the store
  // more time. This page is the edit that the second undo in acceptCrashUndo has to reach, so it
  // must be stored before the journalled edit is made.
  return "await window.__studioCommand('page');const end=performance.now()+6000;"
         "while(performance.now()<end){await window.__studioState();if(localStorage.getItem(" +
         journalKey("accept-crash") +
         ")===null)break;await new Promise(z=>setTimeout(z,20));}"
         "await new Promise(z=>setTimeout(z,1400));return true;";
}

// A second edit, returned as soon as it is journalled.
std::string journalledEdit() {
  // Returning early matters: the kill has to land while the entry is still in the journal, before
  // an autosave clears it. Any pause added here could let the edit reach the stored history, and
  // then there would be nothing left to replay.
  std::string key = journalKey("accept-crash");
  // The old value is read before the command runs, so an entry left by an earlier edit is not
  // mistaken for this one. The poll makes up to 400 turns of at least 2 ms, roughly a second, and
  // then throws. On success the reply is the entry's length.
  return "const before=localStorage.getItem(" + key + ");await window.__studioCommand('page');"
         "for(let i=0;i<400;i++){const now=localStorage.getItem(" + key +
         ");if(now&&now!==before)return now.length;await new Promise(z=>setTimeout(z,2));}"
         "throw new Error('Journal entry was never written');";
}

// Kills the window's page, after the next ready message is promised to `then`.
void killThen(SelfTestRun& studio, const WindowPtr& window, Then then) {
  // The override is set before the kill so that the restarted page's ready message finds it in
  // place. It is stored in the run's own hooks, so it holds the run weakly; a strong pointer would
  // make the run keep itself alive. If the run is gone, the message is dropped.
  studio.hooks().smokeReadyOverride = [weak = studio.weak_from_this(), then = std::move(then)](const WindowPtr& w) {
    if (auto self = weak.lock()) then(*self, w);
  };
  studio.killRenderer(*window);
}

// Leaves safe mode through the page's own button and picks up again at the next ready message.
// `file` is the binding recorded before the kills, and `done` is called once the document, its
// name and that binding have all come back.
void restartNormally(SelfTestRun& studio, const WindowPtr& window, std::optional<std::filesystem::path> file,
                     std::function<void()> done) {
  // Set before the click at the end of this function, since the click is what brings on the ready
  // message handled here.
  studio.hooks().smokeReadyOverride = [weak = studio.weak_from_this(), file, done](const WindowPtr& w) {
    auto self = weak.lock();
    if (!self) return;
    // Waits for a canvas first, so the banner is looked for in a page that has finished drawing.
    // The reply is true while the banner still shows, which makes false the wanted answer.
    self->page(*w, "await wait(()=>document.querySelector('[data-canvas]'),'normal start');"
                   "return !!document.querySelector('.safe-mode-banner');",
               resumeWith<std::optional<json::Value>>(*self, w, [file, done](SelfTestRun& s, const WindowPtr& back,
                                                                             std::optional<json::Value> banner) {
                 const auto& state = back->state();
                 // The comparison is with a JSON false, so a missing reply fails instead of
                 // passing as "no banner". The name shows that the project itself is back, and the
                 // file comparison shows that the window still saves to the same place.
                 bool same = banner == json::Value(false) && state && state->name == "Crash" &&
                             back->session().file == file;
                 if (!s.check(same, kRestart)) return;
                 done();
               }));
  };
  // The reply is ignored because the flow continues from the ready override, not from this script.
  studio.page(*window, "click('Restart normally');return true;", [](std::optional<json::Value>) {});
}

// Runs on the page that follows the third kill. It reads the banner's text, confirms safe mode
// from it and hands over to restartNormally, passing `file` through untouched.
void safeBanner(SelfTestRun& studio, const WindowPtr& window, std::optional<std::filesystem::path> file,
                std::function<void()> done) {
  studio.page(*window,
              "const b=await wait(()=>document.querySelector('.safe-mode-banner'),'safe mode banner');"
              "return b.textContent;",
              resumeWith<std::optional<json::Value>>(studio, window, [file, done](SelfTestRun& s, const WindowPtr& w,
                                                                                  std::optional<json::Value> text) {
                // A banner alone is not enough: its text must give two unfinished starts as the
                // cause, so safe mode entered for some other reason fails the check.
                bool safe = text && text->is_string() &&
                            std::string_view(text->get_string()).find("did not finish starting twice") !=
                                std::string_view::npos;
                if (!s.check(safe, kSafeMode)) return;
                restartNormally(s, w, file, done);
              }));
}

// The reopened window undoes the page added before the close, is closed,
// and the run's window comes back to the front.
void undoReopened(SelfTestRun& studio, const WindowPtr& reopened, const std::weak_ptr<DocumentWindow>& closed,
                  const std::weak_ptr<DocumentWindow>& run, std::int64_t before, std::function<void()> done) {
  // `before` is the page count from before the extra page was added. If it was 1, the reopened
  // project shows 2 and the undo must bring it back to exactly 1.
  std::string count = std::to_string(before);
  // The DOM helpers go in front because this script uses wait(). The two edit scripts near the top
  // do their own polling and are passed to evaluate() without them.
  evaluate(studio, reopened,
           std::string(SelfTestRun::domHelpers) + "await window.__studioCommand('undo');await wait(()=>" +
               std::string(kPages) + "===" + count + ",'undo after reopen');return true;",
           [closed, run, done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
             // Reopening must give a different window object. If the closed one has already been
             // destroyed, lock() yields null and the comparison still holds. The document id then
             // proves that the right project came back.
             bool restored = w != closed.lock() && w->session().documentId == "accept-reopen";
             // The second check reports a plain true because the wait for the old page count has
             // already succeeded. It is skipped when the first check fails.
             if (!s.check(restored, kReopened) || !s.check(true, kReopenUndo)) return;
             w->closeApproved();
             if (auto r = run.lock()) {
               r->window().present();
               s.app().services().app.activate();
             }
             // One open document means that just the run's window is left, so this group relies on
             // no further windows being open. `done` waits for that, which keeps the closing
             // window out of the next group.
             s.until("reopened window closed", [weak = s.weak_from_this()] {
               auto self = weak.lock();
               return self && self->app().documents().size() == 1;
             }, done);
           });
}

// The window brought back by Reopen Closed Window shows the added page and
// offers Undo.
void reopened(SelfTestRun& studio, const WindowPtr& window, const std::weak_ptr<DocumentWindow>& closed,
              const std::weak_ptr<DocumentWindow>& run, std::int64_t before, std::function<void()> done) {
  // With `before` at 1, the wait ends when at least 2 page buttons show, so the added page
  // survived the close. Without this, the later undo could be judged against a project that had
  // not finished loading.
  script(studio, window,
         std::string(SelfTestRun::domHelpers) + "await wait(()=>document.querySelector('[data-canvas]'),'reopened canvas');"
              "await wait(()=>" + std::string(kPages) + ">" + std::to_string(before) +
                  ",'reopened pages');return true;",
              [closed, run, before, done](SelfTestRun& s, const WindowPtr& w) {
                // The undo command is held back until the window's own state offers Undo, which
                // shows that the stored history is available to the menu as well as to the page.
                when(s, w, "reopened Undo reaches the menu",
                     [](const DocumentWindow& d) { return d.state() && d.state()->menu && d.state()->menu->undo; },
                     [closed, run, before, done](SelfTestRun& s2, const WindowPtr& w2) {
                       undoReopened(s2, w2, closed, run, before, done);
                     });
              });
}

// A second window gets a page, lets the autosave store it, and is closed
// and reopened.
void addPageAndReopen(SelfTestRun& studio, const WindowPtr& second, const std::weak_ptr<DocumentWindow>& run,
                      std::function<void()> done) {
  // The journal is keyed by document id, so this must match the id that acceptUndoReopen gives its
  // fixture.
  std::string key = journalKey("accept-reopen");
  std::string pages(kPages);
  // The wait for the entry to appear may time out harmlessly, since the autosave can clear it
  // between two looks. The wait for it to be gone is strict: closing earlier would test the
  // journal instead of the saved history. The reply is the page count from before the edit.
  evaluate(studio, second,
           std::string(SelfTestRun::domHelpers) + "const before=" + pages +
               ";await window.__studioCommand('page');await wait(()=>" + pages +
               ">before,'second page');"
               "try{await wait(()=>localStorage.getItem(" + key + ")!==null,'journal written');}catch(e){}"
               "await wait(()=>localStorage.getItem(" + key + ")===null,'journal cleared by autosave');"
               "await new Promise(z=>setTimeout(z,300));return before;",
           [run, done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> counted) {
             auto before = counted ? json::integer(*counted) : std::nullopt;
             if (!before) return s.smokeFail("page count");
             // Held weakly so that the test does not keep the closed window alive; it is needed
             // later just to compare identities.
             std::weak_ptr<DocumentWindow> closed = w;
             // In place before the reopen command, because the reopened window announces itself
             // through this hook.
             s.hooks().smokeReadyOverride = [weak = s.weak_from_this(), closed, run, before = *before,
                                             done](const WindowPtr& back) {
               if (auto self = weak.lock()) reopened(*self, back, closed, run, before, done);
             };
             // The close comes first, as the command needs a closed window to bring back.
             w->closeApproved();
             s.app().command("reopen-closed");
           });
}

}  // namespace

// Starts the crash group. The continuations are built from last to first, so read them from the
// bottom: load the fixture, make an edit that settles, make one that stays in the journal, kill
// the page, then examine what returns and go on to acceptCrashUndo.
void SelfTestRun::acceptCrash(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> done) {
  auto afterKill = [folder, done = std::move(done), held = std::weak_ptr<DocumentWindow>(window)](
                       SelfTestRun& s, const WindowPtr& ready) {
    // Compares window objects, not ids: the page's process may be replaced, but the DocumentWindow
    // has to be the one that was loaded.
    if (!s.check(ready == held.lock(), kSameWindow)) return;
    // The toast is the evidence that the journal was replayed. A canvas alone would also appear if
    // the page had merely loaded the last autosave.
    s.page(*ready,
           "await wait(()=>document.querySelector('[data-canvas]'),'canvas after kill');"
           "await wait(()=>document.body.innerText.includes('Recovered edits from the interrupted session'),"
           "'journal replay toast');return {pages:" + std::string(kPages) + ",text:status()};",
           resumeWith<std::optional<json::Value>>(s, ready, [folder, done](SelfTestRun& s2, const WindowPtr& w,
                                                                          std::optional<json::Value> reply) {
             std::optional<std::int64_t> pages;
             // The count is used just for the label. When it is missing the label says -1 and the
             // check still passes, because the waits above have settled the claim.
             if (const auto* v = reply && reply->is_object() ? json::member(reply->get_object(), "pages") : nullptr) {
               pages = json::integer(*v);
             }
             s2.check(true, "write-ahead journal replays after a real renderer kill (" +
                                std::to_string(pages.value_or(-1)) + " pages)");
             s2.acceptCrashUndo(w, folder, done);
           }));
  };
  auto journalled = [afterKill = std::move(afterKill)](SelfTestRun& s, const WindowPtr& w) {
    evaluate(s, w, journalledEdit(), [afterKill](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> length) {
      auto n = length ? json::integer(*length) : std::nullopt;
      // A length above zero proves that something was journalled, and the kill follows at once
      // from the same callback.
      if (!s2.check(n && *n > 0, kJournalBefore)) return;
      killThen(s2, w2, afterKill);
    });
  };
  loadDocument(*window, acceptanceDocument("accept-crash", "Crash"),
               resume(*this, window, [journalled = std::move(journalled)](SelfTestRun& s, const WindowPtr& w) {
                 script(s, w, settledEdit(), journalled);
               }));
}

void SelfTestRun::acceptCrashUndo(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                             std::function<void()> done) {
  // Two undos cross the boundary of the kill. The first takes back the replayed edit, the second
  // the page stored by settledEdit. The count is read again between them, so both must lower it:
  // from 3 pages, the first wait ends at 2 and the second at 1.
  page(*window,
       "const first=" + std::string(kPages) + ";await window.__studioCommand('undo');"
       "await wait(()=>" + std::string(kPages) + "<first,'undo removes the replayed journal edit');"
       "const second=" + std::string(kPages) + ";await window.__studioCommand('undo');"
       "await wait(()=>" + std::string(kPages) + "<second,'undo reaches history saved before the kill');return first;",
       resumeWith<std::optional<json::Value>>(*this, window, [folder, done = std::move(done)](
                                                                 SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
         if (!s.check(true, kBothUndo)) return;
         // Bound before the save so that the save has a file to go to. acceptSafeMode later takes
         // this same path as the binding that has to survive.
         bindToFile(*w, folder / "Crash.ixa");
         // The result is taken before the 3.3 s pause and returned after it, so the kills of the
         // next step begin well after the save.
         evaluate(s, w, "const saved=await window.__studioSave();await new Promise(z=>setTimeout(z,3300));return saved;",
                  [done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> saved) {
                    if (!s2.check(saved == json::Value(true), kSaves)) return;
                    s2.acceptSafeMode(w2, done);
                  });
       }));
}

void SelfTestRun::acceptSafeMode(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  // Empties the window's list of exits, so the kill made earlier in this group is not in it when
  // the next three begin.
  window->rendererExits().clear();
  // Copied before the first kill, so the final comparison is against the binding as it was and not
  // as the restarts left it.
  auto file = window->session().file;
  // Three kills in a row: the open document, then each of the next two starts.
  killThen(*this, window, [file, done = std::move(done)](SelfTestRun& s, const WindowPtr& second) {
    killThen(s, second, [file, done](SelfTestRun& s2, const WindowPtr& third) {
      killThen(s2, third, [file, done](SelfTestRun& s3, const WindowPtr& safe) { safeBanner(s3, safe, file, done); });
    });
  });
}

// Uses a second window so that the run's own window stays open throughout. The hook is installed
// before createWindow, because the new window's first ready message is what loads the fixture into
// it.
void SelfTestRun::acceptUndoReopen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  std::weak_ptr<DocumentWindow> run = window;
  hooks_.smokeReadyOverride = [weak = weak_from_this(), run, done = std::move(done)](const WindowPtr& second) {
    auto self = weak.lock();
    if (!self) return;
    self->loadDocument(*second, acceptanceDocument("accept-reopen", "Reopened"),
                       resume(*self, second, [run, done](SelfTestRun& s, const WindowPtr& w) {
                         addPageAndReopen(s, w, run, done);
                       }));
  };
  app().createWindow(WindowSession::fresh(), Bootstrap::newDocument("new"));
}

}  // namespace zorla
