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

#include "main/DocumentWindow.h"
#include "main/Studio.h"
#include "main/selftest/LifecycleSmoke.h"
#include "main/selftest/SmokeRun.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

namespace Label = LifecycleSmoke::Label;
namespace Script = LifecycleSmoke::Script;
using Window = std::shared_ptr<DocumentWindow>;

bool isOpen(const Studio& studio, const Window& window) {
  for (const auto& w : studio.documents()) {
    if (w == window) return true;
  }
  return false;
}

bool clean(const DocumentWindow& window) { return window.state() && !window.state()->dirty; }

// Binds the window to `file` the way a person's Save As would leave it: a
// changed copy of its session assigned back, so the change handling runs.
void bindToFile(DocumentWindow& window, const std::filesystem::path& file) {
  auto session = window.session();
  session.file = file;
  window.setSession(std::move(session));
}

bool exists(const std::optional<std::filesystem::path>& file) {
  std::error_code ec;
  return file && std::filesystem::exists(*file, ec);
}

// Runs `then` with the window when both it and the Studio are still there;
// a window that went away ends the run.
template <typename F>
auto guarded(std::weak_ptr<Studio> weak, std::weak_ptr<DocumentWindow> window, F then) {
  return [weak = std::move(weak), window = std::move(window), then = std::move(then)](auto&&... value) {
    auto self = weak.lock();
    if (!self) return;
    auto w = window.lock();
    if (!w) return self->smokeFail("Lifecycle window went away at stage " + std::to_string(self->hooks().smokeStage));
    then(*self, w, std::forward<decltype(value)>(value)...);
  };
}

void quitHandlerA(Studio& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3);
void quitHandlerB(Studio& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3);

// Stage 0: the launch window.
void stageLaunch(Studio& studio, const Window& w1) {
  auto& hooks = studio.hooks();
  hooks.smokeStage = 1;
  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) return studio.smokeFail(Error::posix(ec.value()).localizedDescription());
  auto folder = temp / (std::string(LifecycleSmoke::kScratchPrefix) + Uuid::random());
  hooks.smokeDirectory = folder;
  std::filesystem::create_directories(folder, ec);
  if (ec) return studio.smokeFail(Error::posix(ec.value()).localizedDescription());

  std::weak_ptr<Studio> weak = studio.weak_from_this();
  studio.setLifecycleFinisher([weak] {
    if (auto self = weak.lock()) self->finishLifecycleSmoke();
  });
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

void closeSecondAndReopen(Studio& studio, const Window& w2) {
  studio.smokeJS(*w2, std::string(Script::kEdit), guarded(studio.weak_from_this(), w2, [](Studio& s, const Window& w,
                                                                                           json::Value) {
    s.hooks().smokeAlertResponse = 2;
    s.queue().after(LifecycleSmoke::kCloseDelay, guarded(s.weak_from_this(), w, [](Studio& s2, const Window& w2b) {
      w2b->requestClose(guarded(s2.weak_from_this(), w2b, [](Studio& s3, const Window& closing, bool allowed) {
        if (!s3.check(allowed, Label::kDontSave)) return;
        closing->closeApproved();
        if (!s3.check(s3.documents().empty(), Label::kLastCloses)) return;
        // The reopened window's ready message starts stage 2.
        s3.command("reopen-closed");
      }));
    }));
  }));
}

// Stage 1, after the save guards: the first window is closed three ways, its
// saved session restored from changed disk contents, then the second closes.
void closeFirst(Studio& studio, const Window& w1, const std::weak_ptr<DocumentWindow>& weakW2) {
  auto w2 = weakW2.lock();
  if (!w2) return studio.smokeFail("second independent window missing");
  if (!studio.check(clean(*w2), Label::kPeerClean)) return;
  if (!studio.check(exists(w1->session().file), Label::kBytesWritten)) return;
  std::size_t before = studio.documents().size();
  (void)studio.openURL(*w1->session().file);
  if (!studio.check(studio.documents().size() == before, Label::kOpenFocuses)) return;

  studio.smokeJS(*w1, std::string(Script::kEdit), guarded(studio.weak_from_this(), w1, [weakW2](Studio& s, const Window& w,
                                                                                                   json::Value) {
    s.hooks().smokeAlertResponse = 1;
    w->requestClose(guarded(s.weak_from_this(), w, [weakW2](Studio& s1, const Window& first, bool allowed) {
      if (!s1.check(!allowed && isOpen(s1, first), Label::kCancelKeeps)) return;
      s1.hooks().smokeAlertResponse = 0;
      s1.queue().after(LifecycleSmoke::kCloseDelay, guarded(s1.weak_from_this(), first, [weakW2](Studio& s2,
                                                                                                  const Window& w1b) {
        w1b->requestClose(guarded(s2.weak_from_this(), w1b, [weakW2](Studio& s3, const Window& saved, bool ok) {
          if (!s3.check(ok && clean(*saved), Label::kSaveClose)) return;
          saved->closeApproved();
          if (!s3.check(s3.documents().size() == 1, Label::kPeerStays)) return;
          std::weak_ptr<Studio> weak = s3.weak_from_this();
          s3.verifySavedRestore(saved, [weak, weakW2] {
            auto self = weak.lock();
            if (!self) return;
            auto second = weakW2.lock();
            if (!second) return self->smokeFail("second independent window missing");
            closeSecondAndReopen(*self, second);
          });
        }));
      }));
    }));
  }));
}

// Stage 1: the whiteboard the launch window opened.
void stageSecond(Studio& studio, const Window& w2) {
  studio.hooks().smokeStage = 2;
  const auto& documents = studio.documents();
  if (documents.empty() || documents.front() == w2) return studio.smokeFail("second independent window missing");
  Window w1 = documents.front();
  if (!studio.check(&w1->web() != &w2->web() && documents.size() == 2, Label::kIndependent)) return;
  std::optional<std::string> firstId = w1->state() ? std::optional(w1->state()->id) : std::nullopt;
  std::optional<std::string> secondId = w2->state() ? std::optional(w2->state()->id) : std::nullopt;
  if (!studio.check(firstId != secondId, Label::kUniqueIds)) return;
  if (!studio.check(w2->state() && w2->state()->name == "Untitled whiteboard", Label::kNewWorkspace)) return;

  bindToFile(*w1, *studio.hooks().smokeDirectory / "First.ixa");
  std::weak_ptr<DocumentWindow> weakW2 = w2;
  studio.smokeJS(*w1, std::string(Script::kEditAndSave), guarded(studio.weak_from_this(), w1, [weakW2](
                                                                     Studio& s, const Window& w, json::Value state) {
    if (!state.is_object()) return s.smokeFail("save state result");
    if (!s.check(json::boolMember(state.get_object(), "dirty") == false, Label::kSaveClears)) return;
    std::weak_ptr<Studio> weak = s.weak_from_this();
    std::weak_ptr<DocumentWindow> weakW1 = w;
    s.verifySaveGuards(w, [weak, weakW1, weakW2] {
      auto self = weak.lock();
      if (!self) return;
      auto first = weakW1.lock();
      if (!first) return self->smokeFail("save guard fixture");
      closeFirst(*self, first, weakW2);
    });
  }));
}

// Stage 2: the reopened whiteboard.
void stageReopened(Studio& studio, const Window& w3) {
  studio.hooks().smokeStage = 3;
  bool recovered = w3->state() && w3->state()->name == "Untitled whiteboard" && w3->state()->dirty;
  if (!studio.check(recovered, Label::kReopenRecovery)) return;
  studio.smokeJS(*w3, std::string(Script::kOpenIds), guarded(studio.weak_from_this(), w3, [](Studio& s, const Window& w,
                                                                                               json::Value value) {
    const json::Array* ids = value.is_object() ? json::arrayMember(value.get_object(), "ids") : nullptr;
    bool strings = ids != nullptr;
    if (ids) {
      for (const auto& id : *ids) strings = strings && id.is_string();
    }
    if (!strings) return s.smokeFail("open document identities");
    bool only = ids->size() == 1 && w->state() && (*ids)[0].get_string() == w->state()->id;
    if (!s.check(only, Label::kOpenIds)) return;

    // Save, but the page's save asks for a destination and its panel is cancelled.
    s.hooks().smokeAlertResponse = 0;
    s.hooks().smokeCancelSavePanels = true;
    w->requestClose(guarded(s.weak_from_this(), w, [](Studio& s1, const Window& w3b, bool allowed) {
      s1.hooks().smokeCancelSavePanels = false;
      bool dirty = w3b->state() && w3b->state()->dirty;
      if (!s1.check(!allowed && dirty, Label::kCancelledPanel)) return;
      s1.hooks().smokeAlertResponse = 1;
      std::weak_ptr<Studio> weak = s1.weak_from_this();
      std::weak_ptr<DocumentWindow> weakW3 = w3b;
      s1.hooks().smokeQuitResult = [weak, weakW3](bool outcome) {
        if (auto self = weak.lock()) quitHandlerA(*self, outcome, weakW3);
      };
      s1.lifecycleQuitWhenIdle(w3b);
    }));
  }));
}

// The quit answered Cancel: the window stays; then the sessions a quit would
// leave behind, and a second quit that saves.
void quitHandlerA(Studio& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3) {
  auto w3 = weakW3.lock();
  if (!studio.check(!outcome && studio.documents().size() == 1, Label::kCancelledQuit)) return;
  if (!w3) return studio.smokeFail(Label::kCancelledQuit);
  auto& hooks = studio.hooks();
  // This handler is the hook itself: from here on it uses only its arguments.
  hooks.smokeQuitResult = nullptr;
  w3->setLastCloseDiscarded(true);
  if (!studio.check(!studio.sessionForQuit(*w3), Label::kDiscardedDraft)) return;
  bindToFile(*w3, *hooks.smokeDirectory / "Second.ixa");
  auto session = studio.sessionForQuit(*w3);
  if (!studio.check(session && session->reopenFromFile && !session->dirty, Label::kDiscardedSaved)) return;
  auto rebuilt = WindowSession::fromRecord(json::Value(session->record()));
  std::optional<std::string> rebuiltId = rebuilt ? rebuilt->documentId : std::nullopt;
  if (!studio.check(rebuiltId == session->documentId, Label::kRoundtrip)) return;
  w3->setLastCloseDiscarded(false);
  hooks.smokeAlertResponse = 0;
  std::weak_ptr<Studio> weak = studio.weak_from_this();
  hooks.smokeQuitResult = [weak, weakW3](bool saved) {
    if (auto self = weak.lock()) quitHandlerB(*self, saved, weakW3);
  };
  studio.lifecycleQuitWhenIdle(w3);
}

// The quit saved and closed the last window; the application terminates
// right after this returns.
void quitHandlerB(Studio& studio, bool outcome, std::weak_ptr<DocumentWindow> weakW3) {
  if (!studio.check(outcome && studio.documents().empty(), Label::kQuitSaves)) return;
  const auto& sessions = studio.quitSessions();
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

using Stage = void (*)(Studio&, const Window&);
constexpr std::array<Stage, 3> kStages = {&stageLaunch, &stageSecond, &stageReopened};

}  // namespace

void Studio::runLifecycleSmoke(const std::shared_ptr<DocumentWindow>& window) {
  // Later ready messages (a page reload after stage 2) change nothing.
  if (hooks_.smokeStage < 0 || static_cast<std::size_t>(hooks_.smokeStage) >= kStages.size()) return;
  kStages[static_cast<std::size_t>(hooks_.smokeStage)](*this, window);
}

void Studio::lifecycleQuitWhenIdle(const std::shared_ptr<DocumentWindow>& window,
                                   std::optional<std::chrono::nanoseconds> deadline) {
  auto until = deadline.value_or(services_.queue.uptime() + LifecycleSmoke::kIdleDeadline);
  std::weak_ptr<Studio> weak = weak_from_this();
  std::weak_ptr<DocumentWindow> weakWindow = window;
  // Never the first test at once: the close question that just ended may
  // still be on its way out.
  services_.queue.after(LifecycleSmoke::kIdlePoll, [weak, weakWindow, until] {
    auto self = weak.lock();
    if (!self) return;
    auto w = weakWindow.lock();
    bool windowIdle = !w || (!w->closing() && !w->showsSheet());
    if (!self->quitting() && windowIdle && !self->services().sheets.hasModal()) return self->terminate();
    if (self->queue().uptime() >= until) {
      return self->smokeFail("Lifecycle Quit did not return to idle after cancellation");
    }
    self->lifecycleQuitWhenIdle(w, until);
  });
}

void Studio::finishLifecycleSmoke() {
  if (hooks_.smokeFinishing && hooks_.smokeChecks.size() == LifecycleSmoke::kCheckCount && documents_.empty()) {
    json::Array checks;
    for (const auto& label : hooks_.smokeChecks) checks.emplace_back(label);
    json::Object report;
    report[smokeReportKey(SmokeRun::lifecycle)] = true;
    report["checks"] = std::move(checks);
    report["count"] = hooks_.smokeChecks.size();
    return smokeReport(report);
  }
  smokeFail("Lifecycle terminated before completion (" + std::to_string(hooks_.smokeChecks.size()) + "/" +
            std::to_string(LifecycleSmoke::kCheckCount) + " checks, stage " + std::to_string(hooks_.smokeStage) + ")");
}

}  // namespace zorla
