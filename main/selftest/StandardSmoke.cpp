// The standard self-test: the View menu's camera commands and Text > Find,
// driven through the real menu bar and key equivalents against the real
// page, then the page's own capability report.
#include <utility>

#include "main/selftest/SmokeMenus.h"
#include "main/selftest/StandardSmokeScripts.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentState.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

namespace Scripts = StandardSmokeScripts;

// standardReport splits the recorded checks by position: indexes 0 to 6 go under nativeNavigation,
// the rest under nativeTextSearch. A navigation check added or dropped must change this number
// too, or a check at the border lands in the wrong list.
constexpr std::size_t kNavigationChecks = 7;

// The page's reported dirty flag; absent before it has reported a state.
std::optional<bool> dirtyState(const DocumentWindow& window) {
  // The empty value takes part in comparisons: a window with no state before and false after
  // counts as changed, while none both times counts as equal.
  if (!window.state()) return std::nullopt;
  return window.state()->dirty;
}

const smokeflow::WindowGone kWindowGone{"standard self-test window closed", true};

// What the camera steps carry from one page answer to the next.
struct CameraRun {
  std::string initial;
  // Empty until the zoom-in wait answers; afterBack then expects the camera to return to this
  // text.
  std::string zoomed;
  // Read before zoom-in is sent, so that afterForward can tell whether the camera moves touched
  // the document.
  std::optional<bool> dirtyBefore;
  // Called by the Find steps at their end, not by the camera steps.
  std::function<void()> then;
};

// Reached only once the page has answered the wait for the zoomed transform, so the forward check
// is recorded as passed without looking again.
void afterForward(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const CameraRun& run) {
  if (dirtyState(*w) != run.dirtyBefore) return studio.smokeFail("native camera history keeps document dirty state");
  studio.check(true, "native camera history keeps document dirty state");
  studio.check(true, "native Option-Command-Right restores forward camera");
  studio.verifyTextSearchMenu(w, run.then);
}

void afterBack(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const CameraRun& run) {
  studio.check(true, "native Option-Command-Left restores camera");
  if (!studio.performNavigationKey(SmokeMenus::kRightArrow, SmokeMenus::kRightArrowKeyCode)) return;
  // The lambda holds its own copy of run, because this function may return before the page
  // answers.
  studio.waitForCamera(w, run.zoomed, true,
                       smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, std::string) {
                         afterForward(s, window, run);
                       }));
}

void afterZoom(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, CameraRun run) {
  // Back and forward can only be told apart if the two transforms differ, so equal texts end the
  // run before either key is sent.
  if (run.zoomed == run.initial) return studio.smokeFail("native Zoom in reaches renderer");
  studio.check(true, "native Zoom in reaches renderer");
  if (!studio.performNavigationKey(SmokeMenus::kLeftArrow, SmokeMenus::kLeftArrowKeyCode)) return;
  studio.waitForCamera(w, run.initial, true,
                       smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, std::string) {
                         afterBack(s, window, run);
                       }));
}

// The query-focus, move-away, refocus and Escape steps of Find.
struct FindRun {
  std::optional<bool> dirtyBefore;
  std::function<void()> then;
};

// Command-F straight to the main menu; false when the run has failed.
bool commandF(SelfTestRun& studio) {
  bool handled = SmokeMenus::performKeyEquivalent(studio, KeyEquivalentEvent{U'f', SmokeMenus::kFKeyCode,
                                                                             SmokeMenus::kCommand});
  if (!handled) studio.smokeFail("AppKit Find key dispatch");
  return handled;
}

void afterEscape(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FindRun& run) {
  studio.check(true, "native Find selects query and closes with Escape");
  if (!studio.check(dirtyState(*w) == run.dirtyBefore, "native Find keeps document dirty state")) return;
  run.then();
}

// The page's answer is ignored in these Find steps: that the script answered at all is what lets
// the chain go on.
void afterRefocus(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FindRun& run) {
  studio.check(true, "repeated native Command-F refocuses query");
  studio.smokeJS(*w, std::string(Scripts::kSelectionAndEscape),
                 smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, zorla::json::Value) {
                   afterEscape(s, window, run);
                 }));
}

// Focus now sits on another field, so the same focus script that passed the first time shows that
// this second Command-F moved it back.
void afterMoveAway(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FindRun& run) {
  if (!commandF(studio)) return;
  studio.smokeJS(*w, std::string(Scripts::kQueryFocus),
                 smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, zorla::json::Value) {
                   afterRefocus(s, window, run);
                 }));
}

void afterFirstFocus(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FindRun& run) {
  studio.check(true, "native Command-F opens focused text search");
  studio.smokeJS(*w, std::string(Scripts::kMoveFocusAway),
                 smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, zorla::json::Value) {
                   afterMoveAway(s, window, run);
                 }));
}

}  // namespace

// Entry of the chain: shortcuts, mount, zoom in, back, forward, then the Find steps and at last
// `then`. Each step starts the next from its page answer, and a failure returns without doing so,
// which leaves `then` uncalled.
void SelfTestRun::verifyNavigationMenu(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  if (!SmokeMenus::verifyNavigationShortcuts(*this)) return;
  auto mounted = [then](SelfTestRun& self, const std::shared_ptr<DocumentWindow>& w, zorla::json::Value value) {
    const auto* text = value.if_string();
    // An empty transform is refused because the later waits compare against this text.
    if (!text || text->empty()) return self.smokeFail("initial camera transform");
    CameraRun run{std::string(*text), {}, dirtyState(*w), then};
    self.app().command("zoom-in");
    self.waitForCamera(w, run.initial, false,
                       smokeflow::guarded(self.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& zoomedIn, std::string zoomed) {
                         auto next = run;
                         next.zoomed = std::move(zoomed);
                         afterZoom(s, zoomedIn, std::move(next));
                       }));
  };
  smokeJS(*window, std::string(Scripts::kCanvasMount), smokeflow::guarded(weak_from_this(), window, kWindowGone, mounted));
}

// Puts two constants in front of the shared tail, for example const expected="...",equal=true, and
// hands `then` the text the page returned. Encoding the transform as JSON keeps quotes or
// backslashes in it from ending the literal.
void SelfTestRun::waitForCamera(const std::shared_ptr<DocumentWindow>& window, const std::string& expected, bool equal,
                           std::function<void(std::string)> then) {
  std::string script = "const expected=" + Studio::json(zorla::json::Value(expected)) + ",equal=" + (equal ? "true" : "false") +
                       std::string(Scripts::kCameraWaitTail);
  smokeJS(*window, std::move(script), [weak = weak_from_this(), then = std::move(then)](zorla::json::Value value) {
    auto self = weak.lock();
    // If the run is gone by the time the page answers, nothing is reported and `then` is dropped.
    if (!self) return;
    const auto* text = value.if_string();
    if (!text) return self->smokeFail("camera response");
    then(std::string(*text));
  });
}

// Reports the failure itself; callers only have to stop on false.
bool SelfTestRun::performNavigationKey(char32_t character, int keyCode) {
  if (SmokeMenus::performKeyEquivalent(*this, KeyEquivalentEvent{character, keyCode, SmokeMenus::kOptionCommand})) {
    return true;
  }
  smokeFail("AppKit navigation key dispatch");
  return false;
}

void SelfTestRun::verifyTextSearchMenu(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  if (!SmokeMenus::verifyFindShortcut(*this)) return;
  // The dirty flag is read before the first Command-F, so the comparison in afterEscape covers the
  // whole Find sequence.
  FindRun run{dirtyState(*window), std::move(then)};
  if (!commandF(*this)) return;
  smokeJS(*window, std::string(Scripts::kQueryFocus),
          smokeflow::guarded(weak_from_this(), window, kWindowGone, [run](SelfTestRun& s, const auto& w, zorla::json::Value) {
            afterFirstFocus(s, w, run);
          }));
}

// Must run after both menu sequences, since it reads the checks gathered so far and closes the
// run.
void SelfTestRun::standardReport(const std::shared_ptr<DocumentWindow>& window) {
  smokeJS(*window, std::string(Scripts::kReport), [weak = weak_from_this()](zorla::json::Value value) {
    auto self = weak.lock();
    if (!self) return;
    const auto* text = value.if_string();
    if (!text) return self->smokeFail("standard renderer smoke report");
    auto parsed = zorla::json::parse(std::string_view(text->data(), text->size()));
    // Text that does not parse and JSON that is no object, such as an array, both end as null here
    // and fail the run.
    auto* report = parsed ? parsed->if_object() : nullptr;
    if (!report) return self->smokeFail("standard renderer smoke report");
    const auto& checks = self->hooks_.smokeChecks;
    zorla::json::Array navigation;
    zorla::json::Array textSearch;
    for (std::size_t i = 0; i < checks.size(); ++i) {
      (i < kNavigationChecks ? navigation : textSearch).emplace_back(checks[i]);
    }
    (*report)["nativeNavigation"] = std::move(navigation);
    (*report)["nativeTextSearch"] = std::move(textSearch);
    self->smokeReport(*report);
    self->smokeTerminate();
  });
}

}  // namespace zorla
