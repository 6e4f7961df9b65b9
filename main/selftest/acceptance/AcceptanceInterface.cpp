// The interface group: the page's reduced-motion and contrast media queries
// follow the desktop's settings, a real click at 125 % interface scale selects
// the layer under it, and element full screen works from the web view.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/ports/Appearance.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// Runs three stages in a fixed order, each started from the callback of the one before: media
// queries, the scaled click, then full screen. The desktop's settings are read before the document
// loads and carried along as the expected values. A failed check returns without calling the next
// stage, so `done` is reached only when all of them pass. The page and the native side share
// window.__full, a list in which one script records full-screen events and the next one reads
// them.
constexpr std::string_view kScaledClick = "at 125% interface scale a real click selects the layer under it in WebKit";
constexpr std::string_view kFullScreenAvailable = "element full screen is available to presentations in WKWebView";
constexpr std::string_view kFullScreen = "requestFullscreen enters and leaves real full screen from WKWebView";

std::string flag(bool value) { return value ? "true" : "false"; }

// Strict on purpose: a missing reply, a missing key or a value that is not a boolean matches
// neither true nor false. An expected false therefore cannot be met by a page that answered
// nothing.
bool isBool(const std::optional<json::Value>& value, std::string_view key, bool expected) {
  if (!value || !value->is_object()) return false;
  const auto* entry = value->get_object().if_contains(key);
  return entry && entry->is_bool() && entry->get_bool() == expected;
}

// Works in three scripts: the first sets the scale to 1 after the 1.25 click and asks what the
// page supports, the second requests full screen, and the third waits for the outcome and leaves
// again.
void fullScreen(SelfTestRun& studio, const WindowPtr& window, std::function<void()> done) {
  studio.page(*window, SelfTestRun::interfaceScale("1", 120) +
                           "return [typeof document.documentElement.requestFullscreen,document.fullscreenEnabled];",
              resumeWith<std::optional<json::Value>>(studio, window, [done](SelfTestRun& s, const WindowPtr& w,
                                                                          std::optional<json::Value> pair) {
                // Both answers must be exact: typeof has to give "function" and fullscreenEnabled
                // has to be true, in an array of two.
                bool available = pair && pair->is_array() && pair->get_array().size() == 2 &&
                                 pair->get_array()[0] == json::Value("function") &&
                                 pair->get_array()[1] == json::Value(true);
                if (!s.check(available, kFullScreenAvailable)) return;
                // The listeners are added before the request, so its first event cannot be missed.
                // The script returns without awaiting the request. The list then receives the
                // element's id on entering, 'none' on leaving, and 'error' or 'rejected:' with the
                // error's name on failure.
                evaluate(s, w,
                         "const e=document.createElement('div');e.id='accept-full';e.style.background='#123';"
                         "document.body.appendChild(e);window.__full=[];"
                         "document.addEventListener('fullscreenchange',()=>window.__full.push("
                         "document.fullscreenElement?document.fullscreenElement.id:'none'));"
                         "document.addEventListener('fullscreenerror',()=>window.__full.push('error'));"
                         "e.requestFullscreen().catch(x=>window.__full.push('rejected:'+x.name));return true;",
                         [done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
                           // The first entry decides. With 'accept-full' the script stays 900 ms,
                           // exits and waits for 'none'. With anything else there is nothing to
                           // leave, so it removes the element and returns the entry for the check
                           // to refuse.
                           s2.page(*w2,
                                   "await wait(()=>window.__full.length>0,'full screen response',6000);"
                                   "const first=window.__full[0];"
                                   "if(first==='accept-full'){await new Promise(z=>setTimeout(z,900));"
                                   "await document.exitFullscreen();"
                                   "await wait(()=>window.__full.includes('none'),'exit full screen',6000);}"
                                   "document.getElementById('accept-full')?.remove();return first;",
                                   resumeWith<std::optional<json::Value>>(
                                       s2, w2, [done](SelfTestRun& s3, const WindowPtr& w3, std::optional<json::Value> first) {
                                         // Only the entry is compared here; leaving is covered by
                                         // the script, which waits for 'none' before it returns.
                                         if (!s3.check(first == json::Value("accept-full"), kFullScreen)) return;
                                         // macOS animates the way out of full screen, so the next
                                         // group starts after a pause.
                                         after(s3, w3, 1.2, [done](SelfTestRun&, const WindowPtr&) { done(); });
                                       }));
                         });
              }));
}

void scaledClick(SelfTestRun& studio, const WindowPtr& window, std::function<void()> done) {
  // This callback is not wrapped by resumeWith, so it holds the run and the window weakly and
  // stops if either is gone.
  studio.clickAtScale(window, "1.25", "scaled layer point", "scaled click selects",
                      [weak = studio.weak_from_this(), held = std::weak_ptr<DocumentWindow>(window), done](std::string row) {
                        auto self = weak.lock();
                        auto w = held.lock();
                        if (!self || !w) return;
                        if (!self->check(row.find("Frame two") != std::string::npos, kScaledClick)) return;
                        fullScreen(*self, w, done);
                      });
}

}  // namespace

void SelfTestRun::acceptInterface(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  // Without an appearance port both settings count as off, and the page is then expected to report
  // false.
  bool motion = app().services().appearance && app().services().appearance->reduceMotion();
  bool contrast = app().services().appearance && app().services().appearance->increaseContrast();
  loadDocument(*window, acceptanceDocument("accept-interface", "Interface"),
               resume(*this, window, [motion, contrast, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 s.page(*w,
                        "return {motion:matchMedia('(prefers-reduced-motion: reduce)').matches,"
                        "contrast:matchMedia('(prefers-contrast: more)').matches};",
                        resumeWith<std::optional<json::Value>>(
                            s, w, [motion, contrast, done](SelfTestRun& s2, const WindowPtr& w2,
                                                           std::optional<json::Value> media) {
                              // The checks are joined by ||, so a motion mismatch ends the group
                              // before contrast is looked at.
                              if (!s2.check(isBool(media, "motion", motion),
                                            "prefers-reduced-motion in WKWebView equals the macOS setting (" +
                                                flag(motion) + ")") ||
                                  !s2.check(isBool(media, "contrast", contrast),
                                            "prefers-contrast in WKWebView equals the macOS setting (" +
                                                flag(contrast) + ")")) {
                                return;
                              }
                              scaledClick(s2, w2, done);
                            }));
               }));
}

}  // namespace zorla
