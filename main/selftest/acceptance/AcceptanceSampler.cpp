// The screen sampler groups: Edit › Sample Screen Color on Control-Command-C
// answered with a stored colour; with no colour picker open the sample goes
// to the recent colours, with one open it fills the picker's target as one
// undoable step, and a Display P3 project keeps the sample's P3 coordinates.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/color/ScreenColor.h"
#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// The menu item's identifier, used both to look the item up and to invoke it, so the check on the
// shortcut and the sampling concern the same command.
constexpr std::string_view kSample = "native-sample-color";
constexpr std::string_view kMenuLabel = "Edit has Sample Screen Color on Control-Command-C";
constexpr std::string_view kRecentLabel = "with no color picker open the sampled color goes to recent colors";
constexpr std::string_view kPickerLabel = "the sampled color fills the open color picker's target with one Undo";
constexpr std::string_view kWideLabel =
    "a Display P3 file keeps the wide sampled coordinates instead of a clipped sRGB copy";

// The card as the canvas draws it.
constexpr std::string_view kFill =
    "const fill=()=>{const e=document.querySelector('#zorla-design-canvas [data-node-id=\"accept-rect\"] rect,"
    "#zorla-design-canvas [data-node-id=\"accept-rect\"] path');return e?getComputedStyle(e).fill:'';};";

// Several status elements can be on the page at once, so the texts are searched for the one that
// starts with "Sampled ". The wait hands that text back, and with it the colour to check.
constexpr std::string_view kSampledToast =
    "return await wait(()=>[...document.querySelectorAll('[role=status]')].map(e=>e.textContent)"
    ".find(t=>t.startsWith('Sampled ')),'sampled toast');";

// Selecting the layer comes first, because the colour chip is then waited for and clicked. The
// picker counts as open once its own sampling control can be found.
constexpr std::string_view kOpenPicker =
    "document.querySelector('[data-layer-id=\"accept-rect\"]').click();"
    "(await wait(()=>document.querySelector('.paint-color-chip'),'color chip')).click();"
    "await wait(()=>find('Sample canvas color'),'color picker');";

// Runs one script with `fill` declared in front. The declaration is repeated for every step, since
// a const inside one script is not visible to the next.
void pageStep(SelfTestRun& studio, const WindowPtr& window, std::string body,
              std::function<void(SelfTestRun&, const WindowPtr&, std::optional<json::Value>)> then) {
  studio.page(*window, std::string(kFill) + body, resumeWith<std::optional<json::Value>>(studio, window, std::move(then)));
}

// A page wait that times out ends the run; one that returns gives true.
bool returnedTrue(const std::optional<json::Value>& reply) { return reply && reply->is_bool() && reply->get_bool(); }

}  // namespace

// Runs the sampler with no picker and then with one open, and passes the same menu on to
// acceptSamplerP3. A missing menu or item ends the function before anything is loaded.
void SelfTestRun::acceptSampler(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done) {
  auto menu = integrationMenu("Edit");
  if (!menu) return;
  auto item = menuItem(*menu, kSample);
  if (!item) return;
  // The mask is compared for equality, so an extra modifier such as Shift would fail as surely as
  // a missing one.
  if (!check(item->keyEquivalent == "c" && item->modifierMask == (MenuModifier::kControl | MenuModifier::kCommand),
             kMenuLabel)) {
    return;
  }
  // Answers the sampler in place of a real pick, so it must be set before the command is invoked.
  // Times 255 the parts are 51, 102 and 153, which is #336699 in the toast and rgb(51, 102, 153)
  // in the computed fill below.
  hooks_.smokeScreenColor = ScreenColor{ColorSpace::sRGB, 0.2, 0.4, 0.6};
  loadDocument(*window, acceptanceDocument("accept-sampler", "Sampler"), resume(*this, window, [menu, done](
      SelfTestRun& s, const WindowPtr& w) {
    // Clears the selection first, so the sample is not aimed at a layer.
    pageStep(s, w, "await window.__studioCommand('deselect');return true;", [menu, done](
        SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
      s2.invoke(*menu, kSample);
      pageStep(s2, w2, std::string(kSampledToast), [menu, done](SelfTestRun& s3, const WindowPtr& w3,
                                                                std::optional<json::Value> toast) {
        bool recent = toast && toast->is_string() && toast->get_string().find("#336699") != std::string::npos;
        if (!s3.check(recent, kRecentLabel)) return;
        // Returns the fill as it was before sampling; the undo is measured against this text.
        pageStep(s3, w3, std::string(kOpenPicker) + "return fill();", [menu, done](
            SelfTestRun& s4, const WindowPtr& w4, std::optional<json::Value> before) {
          std::string was = before && before->is_string() ? std::string(before->get_string()) : std::string();
          s4.invoke(*menu, kSample);
          // Waits for the sampled fill, then uses the picker's own button and looks for its
          // guidance text. A single undo must then restore the earlier fill exactly: had the
          // sample been stored as two steps, one undo would stop halfway and the wait would time
          // out after 4 s.
          std::string body = "await wait(()=>fill()==='rgb(51, 102, 153)','sampled fill',4000);"
                             "click('Sample screen color');"
                             "await wait(()=>document.body.textContent.includes('Sample Screen Color'),"
                             "'in-page guidance');"
                             "await window.__studioCommand('undo');"
                             "await wait(()=>fill()===" +
                             Studio::json(json::Value(was)) + ",'one undo',4000);return true;";
          pageStep(s4, w4, std::move(body), [menu, done](SelfTestRun& s5, const WindowPtr& w5,
                                                         std::optional<json::Value> reply) {
            if (!s5.check(returnedTrue(reply), kPickerLabel)) return;
            s5.acceptSamplerP3(w5, menu, done);
          });
        });
      });
    });
  }));
}

void SelfTestRun::acceptSamplerP3(const std::shared_ptr<DocumentWindow>& window, const std::shared_ptr<Menu>& menu,
                             std::function<void()> done) {
  // Pure Display P3 green lies outside sRGB, so a copy clipped to sRGB could not keep the
  // coordinates 0 1 0. Replaces the sRGB answer used so far.
  hooks_.smokeScreenColor = ScreenColor{ColorSpace::displayP3, 0, 1, 0};
  // The profile is part of the fixture, so the project is a Display P3 one from the moment it
  // loads.
  auto fixture = acceptanceDocument("accept-sampler-p3", "Sampler P3", json::Object{{"colorProfile", "display-p3"}});
  loadDocument(*window, std::move(fixture), resume(*this, window, [menu, done](SelfTestRun& s, const WindowPtr& w) {
    pageStep(s, w, std::string(kOpenPicker) + "return true;", [menu, done](SelfTestRun& s2, const WindowPtr& w2,
                                                                           std::optional<json::Value>) {
      s2.invoke(*menu, kSample);
      // The prefix leaves out the closing bracket, so the match holds whether or not an alpha part
      // follows the three coordinates. The wait gives back the boolean itself, which returnedTrue
      // needs.
      pageStep(s2, w2, "return await wait(()=>fill().startsWith('color(display-p3 0 1 0'),'wide sampled fill',4000);",
               [done](SelfTestRun& s3, const WindowPtr&, std::optional<json::Value> reply) {
                 if (!s3.check(returnedTrue(reply), kWideLabel)) return;
                 // Takes the stored colour away, so that later groups do not go on receiving it.
                 s3.hooks_.smokeScreenColor.reset();
                 done();
               });
    });
  }));
}

}  // namespace zorla
