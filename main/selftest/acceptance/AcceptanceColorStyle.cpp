// The colour style group: a fill saved as a named colour style, a second
// layer linked to it, the style's colour typed into its hex field with real
// key events; the saved project must hold one paint style that both layers
// link to, both filled with the new colour.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SyntheticKeys.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/colorStyleLinkSecond.js.h"
#include "main/selftest/scripts/colorStyleSaveStyle.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

using namespace smokeflow;
using namespace SyntheticKeys::keycode;

constexpr std::string_view kOneStyle = "the file holds one color style with the typed name";
constexpr std::string_view kBothLinked = "both layers link to the style";
constexpr std::string_view kBothChanged = "changing the style changed both layers";

// `button` finds a button by its exact accessible name (its aria-label, else
// its untrimmed text); `row` a layer row by id.
constexpr std::string_view kGroupHelpers =
    "const button=(label)=>[...document.querySelectorAll('button')].find(b=>{"
    "const a=b.getAttribute('aria-label');return (a?a:b.textContent)===label;}),"
    "row=(id)=>document.querySelector('[data-layer-id=\"'+id+'\"]');";

// The style's name is typed directly after this script, with no step between to choose a field, so
// the script must leave the focus in the name field.
constexpr std::string_view kSaveStyle = selftestScripts::colorStyleSaveStyle;

// The same holds here: the next step types the colour, so the hex field must have the focus when
// this script ends.
constexpr std::string_view kLinkSecond = selftestScripts::colorStyleLinkSecond;

// Each character as its own key down and up, then `then` 0.25 s later.
void press(SelfTestRun& studio, const WindowPtr& window, std::string_view text, Then then) {
  typeKeys(studio, window, text, SyntheticKeys::keycode::ofCharacter, 0.25, std::move(then));
}

void script(SelfTestRun& studio, const WindowPtr& window, std::string_view body, Then then) {
  // The helpers end with a semicolon, so the body can follow them directly and use `button` and
  // `row`. The reply is dropped, as the steps built on this need only to know when to go on.
  studio.page(*window, std::string(kGroupHelpers) + std::string(body),
              [next = resume(studio, window, std::move(then))](std::optional<json::Value>) { next(); });
}

void checkSaved(SelfTestRun& studio, const std::filesystem::path& file, const std::function<void()>& done) {
  // A failed read or parse leaves `root` empty, and the pointers below then stay null one after
  // another, so these cases end in the same "color file missing" failure.
  std::optional<json::Value> root;
  if (auto bytes = ProjectFileSafety::readBounded(file)) {
    if (auto parsed = json::parse(*bytes)) root = std::move(*parsed);
  }
  const json::Object* object = root && root->is_object() ? &root->get_object() : nullptr;
  const json::Array* pages = object ? json::arrayMember(*object, "pages") : nullptr;
  const json::Array* nodes = nullptr;
  if (pages && !pages->empty() && (*pages)[0].is_object()) nodes = json::arrayMember((*pages)[0].get_object(), "nodes");
  bool objects = nodes != nullptr;
  // One node that is not an object rejects the file. The later loop over the nodes depends on
  // this, as it calls get_object without asking again.
  if (nodes) {
    for (const auto& node : *nodes) objects = objects && node.is_object();
  }
  if (!objects) return studio.smokeFail("color file missing");
  const json::Array* styles = json::arrayMember(*object, "styles");

  int paint = 0;
  bool named = false;
  // A project without a styles array is treated as one with no styles, so it fails the check for
  // one style and is not reported as missing. The conditional yields a temporary array, which the
  // range-for keeps alive for the whole loop.
  for (const auto& style : styles ? *styles : json::Array{}) {
    if (!style.is_object() || json::stringMember(style.get_object(), "type") != "paint") continue;
    ++paint;
    // Each paint style overwrites `named`, which does no harm because the check also demands
    // exactly one paint style.
    named = json::stringMember(style.get_object(), "name") == "Olive";
  }
  if (!studio.check(paint == 1 && named, kOneStyle)) return;

  int linked = 0;
  // `changed` starts true and would stay so if no layer were linked; the check for two linked
  // layers comes first and rules that out.
  bool changed = true;
  for (const auto& node : *nodes) {
    const auto* ids = json::objectMember(node.get_object(), "styleIds");
    if (!ids || !ids->contains("paint")) continue;
    ++linked;
    auto fill = json::stringMember(node.get_object(), "fill");
    std::string lower(fill.value_or(""));
    for (auto& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // One linked layer with a missing or different fill turns this false for good. The letters are
    // lowered first so that case does not matter, and the stored value has the "#" that the typed
    // "112233" lacks.
    changed = changed && fill && lower == "#112233";
  }
  if (!studio.check(linked == 2, kBothLinked)) return;
  if (!studio.check(changed, kBothChanged)) return;
  done();
}

}  // namespace

void SelfTestRun::acceptColorStyle(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                              std::function<void()> done) {
  auto fixture = acceptanceDocument("accept-color", "Color");
  const auto file = folder / "Color.ixa";
  // Each step starts the next through `next`, so a step that stops early also keeps checkSaved
  // from running. The order matters: the style must exist and have its name before the second
  // layer can link to it, and the link must exist before the colour changes, or the change could
  // not reach both layers.
  sequence(*this, window,
           {
               [fixture](SelfTestRun& s, const WindowPtr& w, Then next) {
                 s.loadDocument(*w, fixture, resume(s, w, std::move(next)));
               },
               [](SelfTestRun& s, const WindowPtr& w, Then next) { script(s, w, kSaveStyle, std::move(next)); },
               [](SelfTestRun& s, const WindowPtr& w, Then next) { press(s, w, "Olive", std::move(next)); },
               [](SelfTestRun& s, const WindowPtr& w, Then next) { script(s, w, kLinkSecond, std::move(next)); },
               [](SelfTestRun& s, const WindowPtr& w, Then next) { press(s, w, "112233", std::move(next)); },
               [](SelfTestRun& s, const WindowPtr& w, Then next) {
                 // Return ends the entry of the hex value, and the pause lets the page apply the
                 // colour before the save.
                 if (!s.key(*w, "\r", kReturn)) return;
                 after(s, w, 0.4, std::move(next));
               },
               [file](SelfTestRun& s, const WindowPtr& w, Then next) {
                 auto session = w->session();
                 session.file = file;
                 w->setSession(session);
                 // The save is awaited inside the script, so checkSaved does not open the file
                 // until the page has finished saving.
                 s.js(*w, "await window.__studioSave();return true;",
                      [next = resume(s, w, std::move(next))](std::optional<json::Value>) { next(); });
               },
           },
           [file, done](SelfTestRun& s, const WindowPtr&) { checkSaved(s, file, done); });
}

}  // namespace zorla
