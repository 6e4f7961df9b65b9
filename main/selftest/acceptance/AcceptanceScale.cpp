// Real clicks at a larger interface scale: the page's chrome grows, the
// canvas's own hit-testing must still find the layer under the pointer.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// The label says 150%; the value given to the page for it is the string "1.5".
constexpr std::string_view kLargeScale = "at 150% interface scale a real click selects the layer under it in WebKit";

}  // namespace

// Builds a script fragment and runs nothing itself. It ends without a return, so callers append
// their own statements. It waits until the dialog is gone, as an open one could lie over the
// canvas and take the click. `pauseMs` is the time the page gets to lay itself out at the new
// scale before the dialog closes.
std::string SelfTestRun::interfaceScale(std::string_view scale, int pauseMs) {
  return "await window.__studioCommand('preferences');"
         "await wait(()=>document.querySelector('[aria-label=\"Interface scale\"]'),'preferences');"
         "pick('Interface scale'," + Studio::json(json::Value(std::string(scale))) + ");await new Promise(z=>setTimeout(z," +
         std::to_string(pauseMs) +
         "));click('Close dialog',document.querySelector('[role=dialog]'));"
         "await wait(()=>!document.querySelector('[role=dialog]'),'preferences closed');";
}

// Sets the scale, clicks the middle of the second frame with native mouse events, and passes the
// selected row's text to `then`. Nothing is passed on if the point is missing or an event can't be
// sent.
void SelfTestRun::clickAtScale(const std::shared_ptr<DocumentWindow>& window, std::string_view scale, std::string noPoint,
                          std::string waitLabel, std::function<void(std::string)> then) {
  // The rectangle is measured after the scale change and the deselect have settled, since both can
  // move things. A frame at left 100 with width 200 gives x = 200. Deselecting first also means
  // that a selection seen later came from the click.
  page(*window, interfaceScale(scale, 200) +
                    "await window.__studioCommand('deselect');await new Promise(z=>setTimeout(z,300));"
                    "const r=document.querySelector('#zorla-design-canvas [data-node-id=\"accept-frame-2\"]')"
                    ".getBoundingClientRect();return {x:r.left+r.width/2,y:r.top+r.height/2};",
       resumeWith<std::optional<json::Value>>(
           *this, window, [noPoint, waitLabel, then](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> point) {
             // Both coordinates must be present as numbers. Whole numbers are accepted too,
             // because to_number converts them to double.
             std::optional<double> x, y;
             if (point && point->is_object()) {
               const auto& o = point->get_object();
               if (const auto* v = o.if_contains("x"); v && v->is_number()) x = v->to_number<double>();
               if (const auto* v = o.if_contains("y"); v && v->is_number()) y = v->to_number<double>();
             }
             if (!x || !y) return s.smokeFail(noPoint);
             if (!s.mouse(*w, MouseEventType::leftDown, *x, *y) || !s.mouse(*w, MouseEventType::leftUp, *x, *y)) return;
             // Waits for the window's own state to report a selection, so the row is not read
             // before the click has taken effect.
             when(s, w, waitLabel,
                  [](const DocumentWindow& d) { return d.state() && d.state()->menu && d.state()->menu->selection; },
                  [then](SelfTestRun& s2, const WindowPtr& w2) {
                    // The scale goes back to "1" before the row is read, so later groups start at
                    // the normal size whatever the check then decides.
                    s2.page(*w2,
                            interfaceScale("1", 200) +
                                "const e=document.querySelector('.layer-row.selected, [role=treeitem][aria-selected=true]');"
                                "return e?e.textContent:'';",
                            resumeWith<std::optional<json::Value>>(
                                s2, w2, [then](SelfTestRun&, const WindowPtr&, std::optional<json::Value> text) {
                                  then(text && text->is_string() ? std::string(text->get_string()) : std::string());
                                }));
                  });
           }));
}

void SelfTestRun::acceptLargeScale(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  loadDocument(*window, acceptanceDocument("accept-scale", "Scale"),
               resume(*this, window, [next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
                 // The callback receives just the text, so it carries its own weak pointer to the
                 // run and does nothing if the run has ended. An empty text, meaning no selected
                 // row, fails the check.
                 s.clickAtScale(w, "1.5", "scaled point", "150% click selects", [weak = s.weak_from_this(), next](std::string row) {
                   auto self = weak.lock();
                   if (!self || !self->check(row.find("Frame two") != std::string::npos, kLargeScale)) return;
                   next();
                 });
               }));
}

}  // namespace zorla
