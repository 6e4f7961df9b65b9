// The spec group: a spec made with the spec tool and typed with real keys
// (a title, a bullet, the slash block menu, a to-do), left with Escape,
// painted on the canvas and saved with its blocks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SyntheticKeys.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

using namespace smokeflow;
using namespace SyntheticKeys::keycode;

constexpr std::string_view kEscapeLeaves = "Escape leaves the page and the canvas paints it";

// The canvas rectangle is read after both commands have been awaited. getBoundingClientRect
// measures from the viewport's corner, so a canvas starting at (300, 50) gives the point (380,
// 130), and acceptSpec clicks exactly there.
constexpr std::string_view kPlace =
    "await window.__studioCommand('deselect');await window.__studioCommand('tool-spec');"
    "const r=document.querySelector('#zorla-design-canvas').getBoundingClientRect();return [r.left+80,r.top+80];";
// Real keys go to whatever element holds the focus, so the script waits for the heading to hold it
// before typeBlocks sends the first character.
constexpr std::string_view kHeading =
    "await wait(()=>document.activeElement&&document.activeElement.getAttribute('aria-label')==='Heading 1',"
    "'the new spec opens on its heading');return true;";
// The alpha comes from the numbers in the computed background colour. "rgb(20, 20, 20)" has three
// numbers and counts as 1, while "rgba(20, 20, 20, 0.5)" has a fourth and gives 0.5; a menu with
// no background computes to "rgba(0, 0, 0, 0)" and gives 0.
constexpr std::string_view kMenu =
    "const m=await wait(()=>document.querySelector('[aria-label=Blocks]'),'typing a slash opens the block menu');"
    "const c=(getComputedStyle(m).backgroundColor.match(/[\\d.]+/g)||[]).map(Number);"
    "return {count:m.querySelectorAll('[role=option]').length,alpha:c.length>3?c[3]:1};";
// The page's state is gathered before the save, so it describes what Escape left behind. The save
// is awaited before the reply is returned, which is why checkSaved may read the file as soon as
// the reply arrives. The texts of the tspans are joined with spaces, so a word split over two of
// them would not be found whole.
constexpr std::string_view kPainted =
    "const closed=!document.querySelector('[data-spec-editor]');"
    "const painted=[...document.querySelectorAll('[data-spec-page] tspan')].map(t=>t.textContent).join(' ');"
    "const rows=[...document.querySelectorAll('[data-spec-row]')].map(r=>r.dataset.kind+':'+r.textContent);"
    "const a=document.activeElement;const active=a?(a.getAttribute('aria-label')||a.tagName):'';"
    "await window.__studioSave();return {closed,painted,rows,active};";


// Each character as its own key down and up, then `then` a moment later.
void press(SelfTestRun& studio, const WindowPtr& window, std::string_view text, Then then) {
  typeKeys(studio, window, text, SyntheticKeys::keycode::ofCharacter, 0.2, std::move(then));
}

// One special key, then `then` after `seconds`.
void special(SelfTestRun& studio, const WindowPtr& window, std::string_view characters, std::uint16_t code,
             double seconds, Then then) {
  // When the key cannot be sent the chain ends here and `then` is not called.
  if (!studio.key(*window, characters, code)) return;
  after(studio, window, seconds, std::move(then));
}

// A step that types `text`, and one that presses a key typing no character.
SequenceStep typing(std::string_view text) {
  // The step holds a view and not a copy of the text, so the characters must outlive the whole
  // sequence; the string literals passed in this group do.
  return [text](SelfTestRun& s, const WindowPtr& w, Then next) { press(s, w, text, std::move(next)); };
}
SequenceStep pressingKey(std::string_view characters, std::uint16_t code, double seconds) {
  // Like typing, this keeps a view of the characters. The code travels beside them because Return
  // and Escape are sent with an explicit key code, where typed text has its codes looked up by
  // ofCharacter.
  return [characters, code, seconds](SelfTestRun& s, const WindowPtr& w, Then next) {
    special(s, w, characters, code, seconds, std::move(next));
  };
}

// A reply's member as the label prints it; "none" when the reply has no such member.
std::string printed(const std::optional<json::Value>& reply, std::string_view key) {
  // An absent reply and a reply that is not an object both print as "none", so a failing label can
  // be built without testing the reply first. A present member is printed as JSON: the number 13
  // gives 13, and a string would keep its quotes.
  if (!reply || !reply->is_object()) return "none";
  const auto* member = reply->get_object().if_contains(key);
  return member ? json::serialize(*member) : "none";
}

// The kinds of the first spec layer's blocks in the saved file; none when
// the file or the layer is missing.
std::optional<std::vector<std::string>> savedKinds(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return std::nullopt;
  auto root = json::parse(*bytes);
  if (!root || !root->is_object()) return std::nullopt;
  const auto* pages = json::arrayMember(root->get_object(), "pages");
  // The search covers the first page alone, and that page must be an object before its nodes are
  // read.
  if (!pages || pages->empty() || !(*pages)[0].is_object()) return std::nullopt;
  const auto* nodes = json::arrayMember((*pages)[0].get_object(), "nodes");
  if (!nodes) return std::nullopt;
  // The first node of type "spec" decides the result. If it has no blocks array the function
  // returns none at once and does not try a later spec layer.
  for (const auto& node : *nodes) {
    if (!node.is_object() || json::stringMember(node.get_object(), "type") != "spec") continue;
    const auto* spec = json::objectMember(node.get_object(), "spec");
    const auto* blocks = spec ? json::arrayMember(*spec, "blocks") : nullptr;
    if (!blocks) return std::nullopt;
    std::vector<std::string> kinds;
    for (const auto& block : *blocks) {
      if (!block.is_object()) return std::nullopt;
      // A block that is not an object spoils the whole result, but an object without a "kind"
      // string is just left out of the list.
      if (auto kind = json::stringMember(block.get_object(), "kind")) kinds.emplace_back(*kind);
    }
    // An empty blocks array gives an empty list, which differs from none: checkSaved then fails
    // its check on the blocks and does not report a missing file.
    return kinds;
  }
  return std::nullopt;
}

bool contains(const std::vector<std::string>& kinds, std::string_view kind) {
  for (const auto& k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

// The checks run from the page to the disk: editor closed, text painted, blocks saved. The first
// failure returns without calling `done`, so a later check can rely on the earlier ones having
// passed.
void checkSaved(SelfTestRun& studio, const std::filesystem::path& file, const std::optional<json::Value>& reply,
                const std::function<void()>& done) {
  const json::Object* r = reply && reply->is_object() ? &reply->get_object() : nullptr;
  // Comparing with true makes a missing reply, a missing member and a false one all count as not
  // closed.
  const bool closed = r && json::boolMember(*r, "closed") == true;
  if (!studio.check(closed, kEscapeLeaves)) return;
  const std::string painted(r ? json::stringMember(*r, "painted").value_or("") : "");
  // Each of the three words comes from a different typed block: "Title" from the heading, "point"
  // from the bullet and "task" from the to-do. Finding them together shows that no block's text
  // was lost on the way to the canvas.
  const bool typed = painted.find("Title") != std::string::npos && painted.find("point") != std::string::npos &&
                     painted.find("task") != std::string::npos;
  if (!studio.check(typed, "the canvas paints what was typed (" + painted + ")")) return;
  auto kinds = savedKinds(file);
  if (!kinds) return studio.smokeFail("spec file missing");
  std::string joined;
  for (const auto& kind : *kinds) joined += (joined.empty() ? "" : " ") + kind;
  const bool real = contains(*kinds, "heading") && contains(*kinds, "bullet") && contains(*kinds, "todo");
  if (!studio.check(real, "the saved file holds a spec layer with real blocks (" + joined + ")")) return;
  done();
}

// The slash menu is open: its checks, then a to-do typed, Escape and the save.
void menuChecks(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                const std::optional<json::Value>& menu, std::function<void()> done) {
  // A reply that is not an object leaves `m` null, and count and alpha then stay empty, so the
  // checks below fail with "none" in their labels.
  const auto* m = menu && menu->is_object() ? &menu->get_object() : nullptr;
  const auto count = m ? json::integer(m->contains("count") ? m->at("count") : json::Value()) : std::nullopt;
  // The limit is exclusive: 13 choices pass and 12 fail.
  if (!studio.check(count && *count > 12, "a real slash key opens the block menu (" + printed(menu, "count") +
                                              " choices)")) {
    return;
  }
  const auto alpha = m ? json::numberMember(*m, "alpha") : std::nullopt;
  // An exact comparison works because kMenu returns the literal 1 for a colour without an alpha
  // part, and a colour that is even slightly see-through, such as 0.98, must fail.
  if (!studio.check(alpha && *alpha == 1.0, "the block menu has a solid background in the shipped styles (alpha " +
                                                printed(menu, "alpha") + ")")) {
    return;
  }
  sequence(studio, window,
           {typing("todo"), pressingKey("\r", kReturn, 0.2), typing("task"), pressingKey("\x1b", kEscape, 0.4)},
           [folder, done](SelfTestRun& s, const WindowPtr& w) {
             auto file = folder / "Spec.ixa";
             // The window must have its file before kPainted calls the page's save, because
             // checkSaved reads the blocks back from this same path.
             bindToFile(*w, file);
             s.js(*w, std::string(kPainted),
                  resumeWith<std::optional<json::Value>>(
                      s, w, [file, done](SelfTestRun& s2, const WindowPtr&, std::optional<json::Value> reply) {
                        checkSaved(s2, file, reply, done);
                      }));
           });
}

// The spec is open on its heading: a title, a bullet, an empty bullet and a slash.
void typeBlocks(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                std::function<void()> done) {
  // The slash comes last so that the menu it opens is what kMenu waits for. No key follows until
  // menuChecks has counted the choices, since more typing could change the list.
  sequence(studio, window,
           {typing("Title"), pressingKey("\r", kReturn, 0.2), typing("- point"), pressingKey("\r", kReturn, 0.2),
            pressingKey("\r", kReturn, 0.2), typing("/")},
           [folder, done](SelfTestRun& s, const WindowPtr& w) {
             s.page(*w, std::string(kMenu),
                    resumeWith<std::optional<json::Value>>(
                        s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> menu) {
                          menuChecks(s2, w2, folder, menu, done);
                        }));
           });
}

}  // namespace

void SelfTestRun::acceptSpec(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> done) {
  // The sample nodes are removed, so the spec drawn by the click is the one savedKinds meets first
  // in the saved file.
  auto fixture = acceptanceDocument("accept-spec", "Spec", {}, {}, [](json::Array& nodes) { nodes.clear(); });
  loadDocument(*window, std::move(fixture), resume(*this, window, [folder, done](SelfTestRun& s, const WindowPtr& w) {
    s.page(*w, std::string(kPlace),
           resumeWith<std::optional<json::Value>>(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2,
                                                                       std::optional<json::Value> point) {
             const auto* p = point && point->is_array() ? &point->get_array() : nullptr;
             // The size is tested before either element is read, and a reply that is not an array
             // leaves both coordinates empty. kPlace puts the horizontal value first and the
             // vertical one second.
             const auto x = p && p->size() >= 2 ? json::number((*p)[0]) : std::nullopt;
             const auto y = p && p->size() >= 2 ? json::number((*p)[1]) : std::nullopt;
             if (!x || !y) return s2.smokeFail("canvas point");
             // A click is a press and a release at one point. If the press fails the release is
             // not sent, and the group stops there.
             if (!s2.mouse(*w2, MouseEventType::leftDown, *x, *y) || !s2.mouse(*w2, MouseEventType::leftUp, *x, *y)) {
               return;
             }
             // The page gets half a second to answer the click before kHeading starts to wait for
             // the focus.
             after(s2, w2, 0.5, [folder, done](SelfTestRun& s3, const WindowPtr& w3) {
               s3.page(*w3, std::string(kHeading),
                       resumeWith<std::optional<json::Value>>(
                           s3, w3, [folder, done](SelfTestRun& s4, const WindowPtr& w4, std::optional<json::Value>) {
                             // The reply is ignored because kHeading has nothing but true to
                             // return; its use lies in the wait it performs.
                             typeBlocks(s4, w4, folder, done);
                           }));
             });
           }));
  }));
}

}  // namespace zorla
