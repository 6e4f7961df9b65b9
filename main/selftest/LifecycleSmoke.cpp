// The lifecycle run: windows and the application itself, from launch to
// quit, through the real page, saves, close questions and the quit sequence.
// A stage machine moved on by ready messages: stage 0 is the launch window
// (W1), stage 1 the whiteboard it opens (W2), stage 2 the window that
// "Reopen Closed Window" brings back (W3). The report is printed while the
// application terminates, by finishLifecycleSmoke.
#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include "main/selftest/LifecycleSmoke.h"
#include "main/selftest/SmokeRun.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

namespace Label = LifecycleSmoke::Label;
namespace Script = LifecycleSmoke::Script;
using Window = std::shared_ptr<DocumentWindow>;

bool isOpen(const SelfTestRun& studio, const Window& window) {
  for (const auto& w : studio.app().documents()) {
    if (w == window) return true;
  }
  return false;
}

bool clean(const DocumentWindow& window) { return window.state() && !window.state()->dirty; }

bool exists(const std::optional<std::filesystem::path>& file) {
  std::error_code ec;
  return file && std::filesystem::exists(*file, ec);
}

const smokeflow::WindowGone kWindowGone{"Lifecycle window went away at stage ", false, true};

void quitHandlerA(SelfTestRun& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3);
void quitHandlerB(SelfTestRun& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3);

// Stage 0: the launch window.
void stageLaunch(SelfTestRun& studio, const Window& w1) {
  auto& hooks = studio.hooks();
  hooks.smokeStage = 1;
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) return studio.smokeFail(Error::posix(ec.value()).localizedDescription());
  auto folder = temp / (std::string(LifecycleSmoke::kScratchPrefix) + Uuid::random());
  hooks.smokeDirectory = folder;
  std::filesystem::create_directories(folder, ec);
  if (ec) return studio.smokeFail(Error::posix(ec.value()).localizedDescription());

  std::weak_ptr<SelfTestRun> weak = studio.weak_from_this();
  hooks.smokeLifecycleFinisher = [weak] {
    if (auto self = weak.lock()) self->finishLifecycleSmoke();
  };
  studio.later(LifecycleSmoke::kWatchdogSeconds, [weak] {
    auto self = weak.lock();
    if (!self || self->hooks().smokeFinishing) return;
    self->smokeFail("Lifecycle timeout at stage " + std::to_string(self->hooks().smokeStage));
  });

  if (!studio.verifyDiskPrimitives()) return;
  if (!studio.check(clean(*w1), Label::kNewClean)) return;
  // The whiteboard's ready message starts stage 1.
  studio.smokeJS(*w1, std::string(Script::kNewWhiteboard), [](json::Value) {});
}

// Asks `w` to close, `delay` from now (none: at once), and hands the answer on.
template <typename F>
void closeLater(SelfTestRun& studio, const Window& w, std::chrono::milliseconds delay, F then) {
  auto ask = smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [then](SelfTestRun& s, const Window& window) {
    window->requestClose(smokeflow::guarded(s.weak_from_this(), window, kWindowGone, then));
  });
  if (delay.count() == 0) return ask();
  studio.app().queue().after(delay, ask);
}

// W2 closes with Don't Save, after which no window is open; "Reopen Closed
// Window" brings it back, and its ready message starts stage 2.
void secondClosed(SelfTestRun& studio, const Window& w2, bool allowed) {
  if (!studio.check(allowed, Label::kDontSave)) return;
  w2->closeApproved();
  if (!studio.check(studio.app().documents().empty(), Label::kLastCloses)) return;
  studio.app().command("reopen-closed");
}

void secondEdited(SelfTestRun& studio, const Window& w2, json::Value) {
  studio.hooks().smokeAlertResponse = 2;
  closeLater(studio, w2, LifecycleSmoke::kCloseDelay, &secondClosed);
}

void closeSecond(SelfTestRun& studio, const Window& w2) {
  studio.smokeJS(*w2, std::string(Script::kEdit), smokeflow::guarded(studio.weak_from_this(), w2, kWindowGone, &secondEdited));
}

// W1 closed after its Save: its clean, saved session is restored from the
// changed file (and closed again), then W2 follows.
void firstSaved(SelfTestRun& studio, const Window& w1, bool allowed, const std::weak_ptr<DocumentWindow>& weakW2) {
  if (!studio.check(allowed && clean(*w1), Label::kSaveClose)) return;
  w1->closeApproved();
  if (!studio.check(studio.app().documents().size() == 1, Label::kPeerStays)) return;
  studio.verifySavedRestore(w1, [weak = studio.weak_from_this(), weakW2] {
    auto self = weak.lock();
    if (!self) return;
    auto w2 = weakW2.lock();
    if (!w2) return self->smokeFail("second independent window missing");
    closeSecond(*self, w2);
  });
}

void firstCancelled(SelfTestRun& studio, const Window& w1, bool allowed, const std::weak_ptr<DocumentWindow>& weakW2) {
  if (!studio.check(!allowed && isOpen(studio, w1), Label::kCancelKeeps)) return;
  studio.hooks().smokeAlertResponse = 0;
  closeLater(studio, w1, LifecycleSmoke::kCloseDelay,
             [weakW2](SelfTestRun& s, const Window& w, bool ok) { firstSaved(s, w, ok, weakW2); });
}

void firstEdited(SelfTestRun& studio, const Window& w1, const std::weak_ptr<DocumentWindow>& weakW2) {
  studio.hooks().smokeAlertResponse = 1;
  closeLater(studio, w1, std::chrono::milliseconds(0),
             [weakW2](SelfTestRun& s, const Window& w, bool allowed) { firstCancelled(s, w, allowed, weakW2); });
}

// Stage 1, after the save guards: opening W1's file again only focuses it,
// then W1 is edited and closed with Cancel, then with Save.
void afterSaveGuards(SelfTestRun& studio, const Window& w1, const std::weak_ptr<DocumentWindow>& weakW2) {
  auto w2 = weakW2.lock();
  if (!w2) return studio.smokeFail("second independent window missing");
  if (!studio.check(clean(*w2), Label::kPeerClean)) return;
  if (!studio.check(exists(w1->session().file), Label::kBytesWritten)) return;
  std::size_t before = studio.app().documents().size();
  (void)studio.app().openURL(*w1->session().file);
  if (!studio.check(studio.app().documents().size() == before, Label::kOpenFocuses)) return;
  studio.smokeJS(*w1, std::string(Script::kEdit),
                 smokeflow::guarded(studio.weak_from_this(), w1, kWindowGone,
                         [weakW2](SelfTestRun& s, const Window& w, json::Value) { firstEdited(s, w, weakW2); }));
}

void firstSavedThroughPage(SelfTestRun& studio, const Window& w1, json::Value state,
                           const std::weak_ptr<DocumentWindow>& weakW2) {
  if (!state.is_object()) return studio.smokeFail("save state result");
  if (!studio.check(json::boolMember(state.get_object(), "dirty") == false, Label::kSaveClears)) return;
  studio.verifySaveGuards(w1, [weak = studio.weak_from_this(), weakW1 = std::weak_ptr<DocumentWindow>(w1), weakW2] {
    auto self = weak.lock();
    if (!self) return;
    auto first = weakW1.lock();
    if (!first) return self->smokeFail("save guard fixture");
    afterSaveGuards(*self, first, weakW2);
  });
}

// Stage 1: the whiteboard the launch window opened.
void stageSecond(SelfTestRun& studio, const Window& w2) {
  studio.hooks().smokeStage = 2;
  const auto& documents = studio.app().documents();
  if (documents.empty() || documents.front() == w2) return studio.smokeFail("second independent window missing");
  Window w1 = documents.front();
  if (!studio.check(&w1->web() != &w2->web() && documents.size() == 2, Label::kIndependent)) return;
  std::optional<std::string> firstId = w1->state() ? std::optional(w1->state()->id) : std::nullopt;
  std::optional<std::string> secondId = w2->state() ? std::optional(w2->state()->id) : std::nullopt;
  if (!studio.check(firstId != secondId, Label::kUniqueIds)) return;
  if (!studio.check(w2->state() && w2->state()->name == "Untitled whiteboard", Label::kNewWorkspace)) return;

  bindToFile(*w1, *studio.hooks().smokeDirectory / "First.ixa");
  std::weak_ptr<DocumentWindow> weakW2 = w2;
  studio.smokeJS(*w1, std::string(Script::kEditAndSave),
                 smokeflow::guarded(studio.weak_from_this(), w1, kWindowGone, [weakW2](SelfTestRun& s, const Window& w, json::Value state) {
                   firstSavedThroughPage(s, w, std::move(state), weakW2);
                 }));
}

// W3's Save went to a save panel (it has no file), which was cancelled: the
// window stays, dirty. Then a quit answered with Cancel.
void reopenedCloseRefused(SelfTestRun& studio, const Window& w3, bool allowed) {
  studio.hooks().smokeCancelSavePanels = false;
  bool dirty = w3->state() && w3->state()->dirty;
  if (!studio.check(!allowed && dirty, Label::kCancelledPanel)) return;
  studio.hooks().smokeAlertResponse = 1;
  studio.hooks().smokeQuitResult = [weak = studio.weak_from_this(), weakW3 = std::weak_ptr<DocumentWindow>(w3)](
                                       bool outcome) {
    if (auto self = weak.lock()) quitHandlerA(*self, outcome, weakW3);
  };
  studio.lifecycleQuitWhenIdle(w3);
}

void reopenedIds(SelfTestRun& studio, const Window& w3, json::Value value) {
  const json::Array* ids = value.is_object() ? json::arrayMember(value.get_object(), "ids") : nullptr;
  bool strings = ids != nullptr;
  if (ids) {
    for (const auto& id : *ids) strings = strings && id.is_string();
  }
  if (!strings) return studio.smokeFail("open document identities");
  bool only = ids->size() == 1 && w3->state() && (*ids)[0].get_string() == w3->state()->id;
  if (!studio.check(only, Label::kOpenIds)) return;
  studio.hooks().smokeAlertResponse = 0;
  studio.hooks().smokeCancelSavePanels = true;
  closeLater(studio, w3, std::chrono::milliseconds(0), &reopenedCloseRefused);
}

// Stage 2: the reopened whiteboard.
void stageReopened(SelfTestRun& studio, const Window& w3) {
  studio.hooks().smokeStage = 3;
  bool recovered = w3->state() && w3->state()->name == "Untitled whiteboard" && w3->state()->dirty;
  if (!studio.check(recovered, Label::kReopenRecovery)) return;
  studio.smokeJS(*w3, std::string(Script::kOpenIds), smokeflow::guarded(studio.weak_from_this(), w3, kWindowGone, &reopenedIds));
}

// The quit answered Cancel: the window stays; then the sessions a quit would
// leave behind, and a second quit that saves.
void quitHandlerA(SelfTestRun& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3) {
  auto w3 = weakW3.lock();
  if (!studio.check(!outcome && studio.app().documents().size() == 1, Label::kCancelledQuit)) return;
  if (!w3) return studio.smokeFail(Label::kCancelledQuit);
  auto& hooks = studio.hooks();
  // This handler is the hook itself: from here on it uses only its arguments.
  hooks.smokeQuitResult = nullptr;
  w3->setLastCloseDiscarded(true);
  if (!studio.check(!studio.app().sessionForQuit(*w3), Label::kDiscardedDraft)) return;
  bindToFile(*w3, *hooks.smokeDirectory / "Second.ixa");
  auto session = studio.app().sessionForQuit(*w3);
  if (!studio.check(session && session->reopenFromFile && !session->dirty, Label::kDiscardedSaved)) return;
  auto rebuilt = WindowSession::fromRecord(json::Value(session->record()));
  std::optional<std::string> rebuiltId = rebuilt ? rebuilt->documentId : std::nullopt;
  if (!studio.check(rebuiltId == session->documentId, Label::kRoundtrip)) return;
  w3->setLastCloseDiscarded(false);
  hooks.smokeAlertResponse = 0;
  std::weak_ptr<SelfTestRun> weak = studio.weak_from_this();
  hooks.smokeQuitResult = [weak, weakW3](bool saved) {
    if (auto self = weak.lock()) quitHandlerB(*self, saved, weakW3);
  };
  studio.lifecycleQuitWhenIdle(w3);
}

// The quit saved and closed the last window; the application terminates
// right after this returns.
void quitHandlerB(SelfTestRun& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3) {
  if (!studio.check(outcome && studio.app().documents().empty(), Label::kQuitSaves)) return;
  const auto& sessions = studio.app().quitSessions();
  if (!studio.check(sessions.size() == 1 && !sessions.front().dirty, Label::kQuitSession)) return;
  auto w3 = weakW3.lock();
  if (!studio.check(w3 && exists(w3->session().file), Label::kQuitBytes)) return;
  auto& hooks = studio.hooks();
  hooks.smokeQuitResult = nullptr;
  hooks.smokeFinishing = true;
  if (hooks.smokeDirectory) {
    std::error_code ec;
    std::filesystem::remove_all(*hooks.smokeDirectory, ec);
  }
}

using Stage = void (*)(SelfTestRun&, const Window&);
constexpr std::array<Stage, 3> kStages = {&stageLaunch, &stageSecond, &stageReopened};

}  // namespace

void SelfTestRun::runLifecycleSmoke(const std::shared_ptr<DocumentWindow>& window) {
  // Later ready messages (a page reload after stage 2) change nothing.
  if (hooks_.smokeStage < 0 || static_cast<std::size_t>(hooks_.smokeStage) >= kStages.size()) return;
  kStages[static_cast<std::size_t>(hooks_.smokeStage)](*this, window);
}

void SelfTestRun::lifecycleQuitWhenIdle(const std::shared_ptr<DocumentWindow>& window,
                                   std::optional<std::chrono::nanoseconds> deadline) {
  auto until = deadline.value_or(app().services().queue.uptime() + LifecycleSmoke::kIdleDeadline);
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  std::weak_ptr<DocumentWindow> weakWindow = window;
  // Never the first test at once: the close question that just ended may
  // still be on its way out.
  app().services().queue.after(LifecycleSmoke::kIdlePoll, [weak, weakWindow, until] {
    auto self = weak.lock();
    if (!self) return;
    auto w = weakWindow.lock();
    bool windowIdle = !w || (!w->closing() && !w->showsSheet());
    if (!self->app().quitting() && windowIdle && !self->app().services().sheets.hasModal()) return self->app().terminate();
    if (self->app().queue().uptime() >= until) {
      return self->smokeFail("Lifecycle Quit did not return to idle after cancellation");
    }
    self->lifecycleQuitWhenIdle(w, until);
  });
}

void SelfTestRun::finishLifecycleSmoke() {
  if (hooks_.smokeFinishing && hooks_.smokeChecks.size() == LifecycleSmoke::kCheckCount && app().documents().empty()) {
    return smokeReport(smokeRunReport(SmokeRun::lifecycle, hooks_.smokeChecks));
  }
  smokeFail("Lifecycle terminated before completion (" + std::to_string(hooks_.smokeChecks.size()) + "/" +
            std::to_string(LifecycleSmoke::kCheckCount) + " checks, stage " + std::to_string(hooks_.smokeStage) + ")");
}

}  // namespace zorla
