// The standard self-test: the View menu's camera commands and Text > Find,
// driven through the real menu bar and key equivalents against the real
// page, then the page's own capability report.
#include <utility>

#include "main/DocumentState.h"
#include "main/DocumentWindow.h"
#include "main/Studio.h"
#include "main/selftest/SmokeMenus.h"
#include "main/selftest/StandardSmokeScripts.h"

namespace zorla {

namespace {

namespace Scripts = StandardSmokeScripts;

constexpr std::size_t kNavigationChecks = 7;

// The page's reported dirty flag; absent before it has reported a state.
std::optional<bool> dirtyState(const DocumentWindow& window) {
  if (!window.state()) return std::nullopt;
  return window.state()->dirty;
}

// Runs `then` with the window when both it and the Studio are still there;
// a window that went away ends the run.
template <typename F>
auto guarded(std::weak_ptr<Studio> weak, std::weak_ptr<DocumentWindow> window, F then) {
  return [weak = std::move(weak), window = std::move(window), then = std::move(then)](auto&&... value) {
    auto self = weak.lock();
    if (!self) return;
    auto w = window.lock();
    if (!w || w->isClosed()) return self->smokeFail("standard self-test window closed");
    then(*self, w, std::forward<decltype(value)>(value)...);
  };
}

}  // namespace

void Studio::verifyNavigationMenu(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  if (!SmokeMenus::verifyNavigationShortcuts(*this)) return;
  smokeJS(*window, std::string(Scripts::kCanvasMount),
          guarded(weak_from_this(), window, [then](Studio& self, const std::shared_ptr<DocumentWindow>& w,
                                                   zorla::json::Value value) {
            const auto* text = value.if_string();
            if (!text || text->empty()) return self.smokeFail("initial camera transform");
            std::string initial(*text);
            auto dirtyBefore = dirtyState(*w);
            self.command("zoom-in");
            self.waitForCamera(w, initial, false, guarded(self.weak_from_this(), w, [then, initial, dirtyBefore](
                Studio& s, const std::shared_ptr<DocumentWindow>& w2, std::string zoomed) {
              if (zoomed == initial) return s.smokeFail("native Zoom in reaches renderer");
              s.check(true, "native Zoom in reaches renderer");
              s.performNavigationKey(SmokeMenus::kLeftArrow, SmokeMenus::kLeftArrowKeyCode);
              s.waitForCamera(w2, initial, true, guarded(s.weak_from_this(), w2, [then, zoomed, dirtyBefore](
                  Studio& s2, const std::shared_ptr<DocumentWindow>& w3, std::string) {
                s2.check(true, "native Option-Command-Left restores camera");
                s2.performNavigationKey(SmokeMenus::kRightArrow, SmokeMenus::kRightArrowKeyCode);
                s2.waitForCamera(w3, zoomed, true, guarded(s2.weak_from_this(), w3, [then, dirtyBefore](
                    Studio& s3, const std::shared_ptr<DocumentWindow>& w4, std::string) {
                  if (dirtyState(*w4) != dirtyBefore) return s3.smokeFail("native camera history keeps document dirty state");
                  s3.check(true, "native camera history keeps document dirty state");
                  s3.check(true, "native Option-Command-Right restores forward camera");
                  s3.verifyTextSearchMenu(w4, then);
                }));
              }));
            }));
          }));
}

void Studio::waitForCamera(const std::shared_ptr<DocumentWindow>& window, const std::string& expected, bool equal,
                           std::function<void(std::string)> then) {
  std::string script = "const expected=" + json(zorla::json::Value(expected)) + ",equal=" + (equal ? "true" : "false") +
                       std::string(Scripts::kCameraWaitTail);
  smokeJS(*window, std::move(script), [weak = weak_from_this(), then = std::move(then)](zorla::json::Value value) {
    auto self = weak.lock();
    if (!self) return;
    const auto* text = value.if_string();
    if (!text) return self->smokeFail("camera response");
    then(std::string(*text));
  });
}

void Studio::performNavigationKey(char32_t character, int keyCode) {
  if (!SmokeMenus::performKeyEquivalent(*this, KeyEquivalentEvent{character, keyCode, SmokeMenus::kOptionCommand})) {
    smokeFail("AppKit navigation key dispatch");
  }
}

void Studio::verifyTextSearchMenu(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then) {
  if (!SmokeMenus::verifyFindShortcut(*this)) return;
  auto dirtyBefore = dirtyState(*window);
  auto commandF = [](Studio& self) {
    bool handled = SmokeMenus::performKeyEquivalent(
        self, KeyEquivalentEvent{U'f', SmokeMenus::kFKeyCode, SmokeMenus::kCommand});
    if (!handled) self.smokeFail("AppKit Find key dispatch");
    return handled;
  };
  if (!commandF(*this)) return;
  auto weak = weak_from_this();
  smokeJS(*window, std::string(Scripts::kQueryFocus), guarded(weak, window, [then, dirtyBefore, commandF](
      Studio& self, const std::shared_ptr<DocumentWindow>& w, zorla::json::Value) {
    self.check(true, "native Command-F opens focused text search");
    self.smokeJS(*w, std::string(Scripts::kMoveFocusAway), guarded(self.weak_from_this(), w, [then, dirtyBefore, commandF](
        Studio& s, const std::shared_ptr<DocumentWindow>& w2, zorla::json::Value) {
      if (!commandF(s)) return;
      s.smokeJS(*w2, std::string(Scripts::kQueryFocus), guarded(s.weak_from_this(), w2, [then, dirtyBefore](
          Studio& s2, const std::shared_ptr<DocumentWindow>& w3, zorla::json::Value) {
        s2.check(true, "repeated native Command-F refocuses query");
        s2.smokeJS(*w3, std::string(Scripts::kSelectionAndEscape), guarded(s2.weak_from_this(), w3, [then, dirtyBefore](
            Studio& s3, const std::shared_ptr<DocumentWindow>& w4, zorla::json::Value) {
          s3.check(true, "native Find selects query and closes with Escape");
          if (!s3.check(dirtyState(*w4) == dirtyBefore, "native Find keeps document dirty state")) return;
          then();
        }));
      }));
    }));
  }));
}

void Studio::standardReport(const std::shared_ptr<DocumentWindow>& window) {
  smokeJS(*window, std::string(Scripts::kReport), [weak = weak_from_this()](zorla::json::Value value) {
    auto self = weak.lock();
    if (!self) return;
    const auto* text = value.if_string();
    if (!text) return self->smokeFail("standard renderer smoke report");
    auto parsed = zorla::json::parse(std::string_view(text->data(), text->size()));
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
