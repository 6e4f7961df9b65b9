// The workflow group: the everyday drawing workflow with real input. Tool
// keys, pointer drags and typed text draw a frame, two rectangles and a
// text; a rectangle dragged into the frame joins it; an Option-drag copies;
// the Edit menu's Undo and Redo act on the copy; the saved screen reopens.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SyntheticKeys.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

using namespace smokeflow;
using namespace SyntheticKeys::keycode;

constexpr std::string_view kTextInFrame = "text placed in a frame belongs to that frame";
constexpr std::string_view kJoined = "a rectangle dragged in from the page joins the frame, with the others";
constexpr std::string_view kUndoCopy = "one Undo removes the whole Option-drag copy";
constexpr std::string_view kReopened = "the saved screen reopens and paints its text";

// Answers the centre and the size of the canvas; the step that reads it uses the first two
// numbers. A canvas with left 100 and width 800 gives an x of 500.
constexpr std::string_view kCentre =
    "await window.__studioCommand('deselect');"
    "const r=document.querySelector('#zorla-design-canvas').getBoundingClientRect();"
    "return [r.left+r.width/2,r.top+r.height/2,r.width,r.height];";
constexpr std::string_view kEditing =
    "await wait(()=>document.activeElement&&document.activeElement.getAttribute('aria-label')==='Edit text',"
    "'canvas text editor focused');return true;";
constexpr std::string_view kSave = "return await window.__studioSave();";
// Five layers are one frame, one text and three rectangles, so this wait also depends on Redo
// having brought the copy back before the last save.
constexpr std::string_view kReopenedText =
    "await wait(()=>document.querySelectorAll('[data-layer-id]').length===5,'five layers after reopening');"
    "return [...document.querySelectorAll('#zorla-design-canvas text')].map(t=>t.textContent).join(' ');";


struct Point {
  double x;
  double y;
};

// What the group carries from step to step.
struct Run {
  std::filesystem::path folder;
  std::function<void()> done;
  // Looked up once in acceptWorkflow and used by both the Undo and the Redo step.
  std::shared_ptr<Menu> edit;
  // Stays at 0, 0 until the second step has measured the canvas; no pointer step may come before
  // that one.
  Point centre{};
  // Turns an offset from the canvas centre into a window point: with the centre at 500, 400,
  // at(-200, -150) is 300, 250.
  Point at(double dx, double dy) const { return {centre.x + dx, centre.y + dy}; }
  std::filesystem::path file() const { return folder / "Workflow.ixa"; }
};
using RunPtr = std::shared_ptr<Run>;

// Serves for single tool keys as well as for the word typed into the text.
void press(SelfTestRun& studio, const WindowPtr& window, std::string_view text, Then then) {
  typeKeys(studio, window, text, SyntheticKeys::keycode::ofCharacter, 0.15, std::move(then));
}

// The release is sent only if the press succeeded. Callers return on false without calling `next`,
// which ends the sequence there.
bool click(SelfTestRun& studio, const WindowPtr& window, Point p) {
  return studio.mouse(*window, MouseEventType::leftDown, p.x, p.y) &&
         studio.mouse(*window, MouseEventType::leftUp, p.x, p.y);
}

// One mouse down, five dragged events (20 to 100 per cent of the way) and
// one mouse up at the end, each with `flags` held; `then` a moment later.
void drag(SelfTestRun& studio, const WindowPtr& window, Point from, Point to, std::uint32_t flags, Then then,
          int index = 0) {
  // The index is the stage of the gesture: 0 presses, 1 to 5 move. Each stage schedules the next
  // through `after` instead of looping, so the application can handle one event before the next
  // arrives. A refused event returns without calling `then`.
  if (index == 0) {
    if (!studio.mouse(*window, MouseEventType::leftDown, from.x, from.y, flags)) return;
    return after(studio, window, 0.05, [from, to, flags, then](SelfTestRun& s, const WindowPtr& w) {
      drag(s, w, from, to, flags, then, 1);
    });
  }
  // Going from -150, -100 to -50, -20, index 1 gives 0.2 and the point -130, -84; index 5 gives
  // 1.0, the end point itself, so the release below happens where the last move ended.
  const double f = index / 5.0;
  if (!studio.mouse(*window, MouseEventType::leftDragged, from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
                    flags)) {
    return;
  }
  after(studio, window, 0.03, [from, to, flags, then, index](SelfTestRun& s, const WindowPtr& w) {
    if (index < 5) return drag(s, w, from, to, flags, then, index + 1);
    if (!s.mouse(*w, MouseEventType::leftUp, to.x, to.y, flags)) return;
    after(s, w, 0.25, then);
  });
}

// The first page's nodes of the saved file; none when it cannot be read or has not that shape.
std::optional<json::Array> savedNodes(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return std::nullopt;
  auto root = json::parse(*bytes);
  if (!root || !root->is_object()) return std::nullopt;
  const auto* pages = json::arrayMember(root->get_object(), "pages");
  if (!pages || pages->empty()) return std::nullopt;
  // Every page is tested although only the first is used, so one malformed page rejects the whole
  // file.
  for (const auto& page : *pages) {
    if (!page.is_object()) return std::nullopt;
  }
  const auto* nodes = json::arrayMember((*pages)[0].get_object(), "nodes");
  if (!nodes) return std::nullopt;
  // ofType calls get_object on each node without testing it, and relies on this loop having
  // refused anything else.
  for (const auto& node : *nodes) {
    if (!node.is_object()) return std::nullopt;
  }
  // Returns a copy, because `nodes` points into `root`, which ends with this function.
  return *nodes;
}

// The pointers lead into the caller's array and hold only while that array lives unchanged. A node
// without a type matches nothing and is left out.
std::vector<const json::Object*> ofType(const json::Array& nodes, std::string_view type) {
  std::vector<const json::Object*> out;
  for (const auto& node : nodes) {
    if (json::stringMember(node.get_object(), "type") == type) out.push_back(&node.get_object());
  }
  return out;
}

// Judges the saved file, not the page, and stops at the first failed check. The order matters: the
// last check builds on the frame id and the rectangle count established before it.
bool savedChecks(SelfTestRun& studio, const json::Array& nodes) {
  const auto frames = ofType(nodes, "frame");
  const auto texts = ofType(nodes, "text");
  const auto rects = ofType(nodes, "rectangle");
  if (!studio.check(frames.size() == 1,
                    "dragging with the Frame tool draws one frame (" + std::to_string(frames.size()) + ")")) {
    return false;
  }
  // With no text node, or one lacking the member, this is empty; the comparison with "Hello" then
  // fails and the label reads "none".
  const auto text = texts.empty() ? std::nullopt : json::stringMember(*texts[0], "text");
  if (!studio.check(texts.size() == 1 && text == "Hello", "typing after the Text tool replaces the placeholder (" +
                                                              std::string(text.value_or("none")) + ")")) {
    return false;
  }
  const auto frameId = frames.empty() ? std::nullopt : json::stringMember(*frames[0], "id");
  // The frame id is tested first because two absent values compare equal: without that, a text
  // with no parent would pass for one inside a frame that has no id.
  const bool inFrame = frameId && !texts.empty() && json::stringMember(*texts[0], "parentId") == frameId;
  if (!studio.check(inFrame, kTextInFrame)) return false;
  if (!studio.check(rects.size() == 3, "drawing two rectangles and Option-dragging one gives three (" +
                                           std::to_string(rects.size()) + ")")) {
    return false;
  }
  bool joined = rects.size() == 3;
  // The frame id is known to be present by now, so a rectangle left on the page, with no parentId,
  // cannot match it.
  for (const auto* rect : rects) joined = joined && json::stringMember(*rect, "parentId") == frameId;
  return studio.check(joined, kJoined);
}

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string lossyUtf8(std::string_view bytes) {
  std::string out;
  while (!bytes.empty()) {
    const auto d = utf8::decode(bytes);
    if (d.valid) out.append(bytes.substr(0, d.length));
    else utf8::append(out, 0xFFFD);
    // Drops the bytes just handled, valid or not. The loop ends only because decode is expected to
    // report a length of at least one for non-empty input.
    bytes.remove_prefix(d.length);
  }
  return out;
}

// The group's steps, in order, each handing `next` on to what it waits for.
std::vector<SequenceStep> workflowSteps(const RunPtr& run, std::string fixture) {
  const auto pressing = [](std::string_view text) {
    // Captures a view, not a string, and runs much later, so the text passed in must outlive the
    // sequence. The string literals used below do.
    return [text](SelfTestRun& s, const WindowPtr& w, Then next) { press(s, w, text, std::move(next)); };
  };
  // Takes offsets and turns them into points only when the step runs. The list is built before the
  // canvas has been measured, so computing them here would use a centre of 0, 0.
  const auto dragging = [run](Point from, Point to, std::uint32_t flags = 0) {
    return [run, from, to, flags](SelfTestRun& s, const WindowPtr& w, Then next) {
      drag(s, w, run->at(from.x, from.y), run->at(to.x, to.y), flags, std::move(next));
    };
  };
  return {
      // The empty fixture, then the canvas point everything is drawn around.
      [fixture = std::move(fixture)](SelfTestRun& s, const WindowPtr& w, Then next) {
        s.loadDocument(*w, fixture, resume(s, w, std::move(next)));
      },
      [run](SelfTestRun& s, const WindowPtr& w, Then next) {
        s.page(*w, std::string(kCentre),
               resumeWith<std::optional<json::Value>>(s, w, [run, next](SelfTestRun& s2, const WindowPtr& w2,
                                                                        std::optional<json::Value> box) {
                 // A reply that is missing, not an array or too short leaves x and y empty, and so
                 // does a non-number; all of these end in the same failure.
                 const auto* b = box && box->is_array() ? &box->get_array() : nullptr;
                 const auto x = b && b->size() >= 2 ? json::number((*b)[0]) : std::nullopt;
                 const auto y = b && b->size() >= 2 ? json::number((*b)[1]) : std::nullopt;
                 if (!x || !y) return s2.smokeFail("canvas point");
                 run->centre = {*x, *y};
                 next(s2, w2);
               }));
      },
      // A frame, a rectangle inside it and a text typed inside it.
      pressing("f"),
      dragging({-200, -150}, {100, 200}),
      pressing("r"),
      dragging({-150, -100}, {-50, -20}),
      pressing("t"),
      [run](SelfTestRun& s, const WindowPtr& w, Then next) {
        // The frame spans -200 to 100 across and -150 to 200 down, and the first rectangle ends at
        // -20, so this point is inside the frame but clear of the rectangle.
        if (!click(s, w, run->at(-150, 60))) return;
        after(s, w, 0.3, std::move(next));
      },
      [](SelfTestRun& s, const WindowPtr& w, Then next) {
        // Typing must wait for the editor to have focus; before that, the letters of "Hello" could
        // be taken as tool keys.
        s.page(*w, std::string(kEditing),
               resumeWith<std::optional<json::Value>>(
                   s, w, [next](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) { next(s2, w2); }));
      },
      pressing("Hello"),
      [](SelfTestRun& s, const WindowPtr& w, Then next) {
        // Leaves the text editor, so that the "r" that follows chooses a tool and is not added to
        // the text.
        if (!s.key(*w, "\x1b", kEscape)) return;
        after(s, w, 0.3, std::move(next));
      },
      // The second rectangle, its drag into the frame and the Option-drag copy.
      pressing("r"),
      dragging({160, -100}, {240, -20}),
      dragging({200, -60}, {20, 120}),
      [run](SelfTestRun& s, const WindowPtr& w, Then next) {
        // A click on bare canvas, left of and below the frame, between the two drags. The second
        // rectangle has just moved by -180, 180 and now spans -20 to 60 and 80 to 160, within the
        // frame. The Option-drag then starts at the middle of the first rectangle, and its copy
        // lands at -40 to 60, also within the frame.
        if (!click(s, w, run->at(-300, 260))) return;
        after(s, w, 0.2, std::move(next));
      },
      dragging({-100, -60}, {10, -60}, MenuModifier::kOption),
      [](SelfTestRun& s, const WindowPtr& w, Then next) { after(s, w, 0.2, std::move(next)); },
      // The drawing is done: save, check, Undo and Redo from the Edit menu, reopen.
      [run](SelfTestRun& s, const WindowPtr& w, Then next) {
        // The binding comes before the save, so the save has this path to write to and savedNodes
        // can read the result from disk.
        bindToFile(*w, run->file());
        evaluate(s, w, std::string(kSave), [run, next](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
          auto nodes = savedNodes(run->file());
          if (!nodes) return s2.smokeFail("workflow file missing");
          if (!savedChecks(s2, *nodes)) return;
          s2.invoke(*run->edit, "undo");
          after(s2, w2, 0.3, next);
        });
      },
      [run](SelfTestRun& s, const WindowPtr& w, Then next) {
        // Undo changes only the open design, so it is saved again before the file is read.
        evaluate(s, w, std::string(kSave), [run, next](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
          auto undone = savedNodes(run->file());
          if (!undone) return s2.smokeFail("workflow file missing");
          // One Undo must leave two rectangles. Had the copy and its move been recorded as
          // separate steps, three would still be there.
          if (!s2.check(ofType(*undone, "rectangle").size() == 2, kUndoCopy)) return;
          s2.invoke(*run->edit, "redo");
          after(s2, w2, 0.3, next);
        });
      },
      [](SelfTestRun& s, const WindowPtr& w, Then next) {
        // Saves the state after Redo, which is what the next step reopens.
        evaluate(s, w, std::string(kSave),
                 [next](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) { next(s2, w2); });
      },
      [run](SelfTestRun& s, const WindowPtr& w, Then next) {
        auto bytes = ProjectFileSafety::readBounded(run->file());
        if (!bytes) return s.smokeFail("Workflow reopen");
        s.loadDocument(*w, lossyUtf8(*bytes), resume(s, w, std::move(next)));
      },
      [](SelfTestRun& s, const WindowPtr& w, Then next) {
        s.page(*w, std::string(kReopenedText),
               resumeWith<std::optional<json::Value>>(s, w, [next](SelfTestRun& s2, const WindowPtr& w2,
                                                                   std::optional<json::Value> painted) {
                 // Searches within the joined text instead of comparing it, as the script collects
                 // every text element on the canvas.
                 const bool hello = painted && painted->is_string() &&
                                    std::string_view(painted->get_string()).find("Hello") != std::string_view::npos;
                 if (!s2.check(hello, kReopened)) return;
                 unbindFile(*w2);
                 next(s2, w2);
               }));
      },
  };
}

}  // namespace

void SelfTestRun::acceptWorkflow(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                            std::function<void()> done) {
  auto edit = integrationMenu("Edit");
  if (!edit) return;
  auto run = std::make_shared<Run>(Run{folder, std::move(done), std::move(edit)});
  // Empties the fixture's node list, so the counts in savedChecks cover only what the input has
  // drawn.
  auto fixture = acceptanceDocument("accept-workflow", "Workflow", {}, {}, [](json::Array& nodes) { nodes.clear(); });
  // The closures share one Run, which therefore lives until the last step; `done` is called only
  // when the whole sequence has come through.
  sequence(*this, window, workflowSteps(run, std::move(fixture)), [run](SelfTestRun&, const WindowPtr&) { run->done(); });
}

}  // namespace zorla
