// The keyboard group: the Edit menu's Emoji & Symbols item reaches the
// desktop's chooser, real Tab presses walk the page's buttons and fields
// with a visible focus ring, and Shift-Tab walks back.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/menus/MenuModel.h"
#include "main/studio/SystemMenuResponder.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SyntheticKeys.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;
using namespace SyntheticKeys::keycode;

// Checks the menu item natively, then loads a document and installs a focusin recorder in the
// page. Six Tabs and one Shift-Tab are sent as separate key events with a pause after each,
// because the page handles them in its own process. The recorder fills two parallel lists,
// window.__tabs with tag names and window.__tabTargets with the elements, and the later scripts
// read those to judge what the keys did. Each step runs from the callback of the one before, and a
// failed check ends the chain.
constexpr std::string_view kPalette = "Edit offers the system Emoji & Symbols panel";
constexpr std::string_view kRing = "keyboard focus matches :focus-visible, so the focus ring shows";
constexpr std::string_view kBack = "Shift-Tab moves focus back";
// The script in shiftTab has the positions 6 and 4 written out, which are kTabs and kTabs - 2.
// Changing this number means changing them too.
constexpr int kTabs = 6;

bool tab(SelfTestRun& studio, DocumentWindow& window) { return studio.key(window, "\t", kTab); }

// The tag names focus reached, joined with blanks; whether they are six
// and hold both a button and an input.
std::pair<std::string, bool> seenTags(const std::optional<json::Value>& result) {
  // A missing or malformed reply leaves the count at 0 and so gives an empty text and false.
  std::string joined;
  bool button = false, input = false, strings = true;
  std::size_t count = 0;
  const json::Value* seen = result && result->is_object() ? result->get_object().if_contains("seen") : nullptr;
  if (seen && seen->is_array()) {
    for (const auto& entry : seen->get_array()) {
      ++count;
      if (!entry.is_string()) {
        // The entry still counts towards the six, but it spoils the result and stays out of the
        // joined text.
        strings = false;
        continue;
      }
      std::string_view tag = entry.get_string();
      joined += (joined.empty() ? "" : " ") + std::string(tag);
      button = button || tag == "BUTTON";
      input = input || tag == "INPUT";
    }
  }
  // Exactly six are wanted: fewer means a Tab moved nothing, more means focus also moved by
  // itself.
  return {joined, strings && count == kTabs && button && input};
}

void shiftTab(SelfTestRun& studio, const WindowPtr& window, std::function<void()> done) {
  // "\x19" is the character macOS delivers for Shift-Tab; it goes with the ordinary Tab key code
  // and the Shift modifier.
  if (!studio.key(*window, "\x19", kTab, MenuModifier::kShift)) return;
  after(studio, window, 0.1, [done](SelfTestRun& s, const WindowPtr& w) {
    // Seven focus changes, the last back on the element the fifth Tab
    // reached: a Shift-Tab that moved on would make seven as well.
    s.page(*w, "return {count:window.__tabs.length,back:window.__tabTargets[6]===window.__tabTargets[4]};",
           resumeWith<std::optional<json::Value>>(s, w, [done](SelfTestRun& s2, const WindowPtr&,
                                                             std::optional<json::Value> result) {
             const json::Value* count =
                 result && result->is_object() ? result->get_object().if_contains("count") : nullptr;
             const json::Value* back = result && result->is_object() ? result->get_object().if_contains("back") : nullptr;
             // Six Tabs and one Shift-Tab make a count of 7. An absent member fails the check just
             // as a wrong one does.
             bool moved = count && count->is_int64() && count->get_int64() == kTabs + 1 && back &&
                          *back == json::Value(true);
             if (!s2.check(moved, kBack)) return;
             done();
           }));
  });
}

// `left` includes the Tab acceptKeyboard has already sent. Starting at 6, the calls with 6, 5, 4,
// 3 and 2 send five more, and the call with 1 sends none and reads the result, which makes six in
// all.
void press(SelfTestRun& studio, const WindowPtr& window, int left, std::function<void()> done) {
  if (left >= 2) {
    if (!tab(studio, *window)) return;
    return after(studio, window, 0.08, [left, done](SelfTestRun& s, const WindowPtr& w) { press(s, w, left - 1, done); });
  }
  studio.page(*window,
              "const a=document.activeElement;"
              "return {seen:[...window.__tabs],ring:!!a&&a.matches(':focus-visible'),"
              "last:a?(a.getAttribute('aria-label')||a.textContent||''):''};",
              resumeWith<std::optional<json::Value>>(studio, window, [done](SelfTestRun& s, const WindowPtr& w,
                                                                          std::optional<json::Value> result) {
                auto [joined, moved] = seenTags(result);
                if (!s.check(moved, "real Tab key events move focus through buttons and fields in WKWebView (" +
                                        joined + ")")) {
                  return;
                }
                const json::Value* ring =
                    result && result->is_object() ? result->get_object().if_contains("ring") : nullptr;
                if (!s.check(ring && *ring == json::Value(true), kRing)) return;
                shiftTab(s, w, done);
              }));
}

}  // namespace

void SelfTestRun::acceptKeyboard(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  auto edit = integrationMenu("Edit");
  if (!edit) return;
  auto item = menuItem(*edit, "Emoji & Symbols");
  if (!item) return;
  app().menus().validateMenus();
  // Both are needed: the right action on a disabled item would still be out of the user's reach.
  if (!check(item->action == SystemMenuResponder::kCharacterPalette && item->enabled, kPalette)) return;
  loadDocument(*window, acceptanceDocument("accept-keys", "Keys"),
               resume(*this, window, [done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 // Focus is put on the zoom control before the listener exists, so this starting
                 // point is not recorded; otherwise six Tabs would give seven entries. The
                 // listener runs in the capture phase, which lets it see the event even if an
                 // element further down stops it.
                 s.page(*w,
                        "document.querySelector('[data-layer-id=\"accept-rect\"]').click();"
                        "document.querySelector('[aria-label=\"Canvas zoom\"]').focus();"
                        "window.__tabs=[];window.__tabTargets=[];"
                        "document.addEventListener('focusin',e=>{window.__tabs.push(e.target.tagName);"
                        "window.__tabTargets.push(e.target);},true);return true;",
                        resumeWith<std::optional<json::Value>>(s, w, [done](SelfTestRun& s2, const WindowPtr& w2,
                                                                            std::optional<json::Value>) {
                          // The first Tab is sent here, and press counts it as one of kTabs.
                          if (!tab(s2, *w2)) return;
                          after(s2, w2, 0.08,
                                [done](SelfTestRun& s3, const WindowPtr& w3) { press(s3, w3, kTabs, done); });
                        }));
               }));
}

}  // namespace zorla
