// The drag-out group: the export preview dragged with made-up mouse events
// makes the web view start a real drag, which the window offers as a file
// named after the exported layer; writing that file gives the exported PNG.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/drops/NamedFilePromise.h"
#include "main/drops/WindowDrops.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SyntheticKeys.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/dragOutPreview.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/BoundedFile.h"

namespace zorla {

namespace {

using namespace smokeflow;
using namespace SyntheticKeys::keycode;

// Has to answer with an array of exactly two numbers, the point on the preview where the mouse
// goes down.
constexpr std::string_view kPreview = selftestScripts::dragOutPreview;

// The gap between mouse events: with the press at 0 s, the moves come at 0.15, 0.30 and 0.45 s.
constexpr double kStepSeconds = 0.15;
// Seconds allowed after the last move, so the deadline falls about 4.45 s after the press. It
// covers the whole way to a checked file, since `finished` is not set earlier.
constexpr double kStartBound = 4;
// 64 MiB, or 67,108,864 bytes, the most that is read back from the promised file.
constexpr std::size_t kMaxPromised = 64 * 1024 * 1024;

// Shared by the timed moves, the drag hook and the write steps, which outlive the function that
// starts them. `x` and `y` are the press point that the moves are measured from; `finished` tells
// the deadline that the file has passed its check.
struct Drag {
  bool finished = false;
  double x = 0;
  double y = 0;
};

// Ends the synthetic drag so that no grab outlives the group: Escape
// cancels it and the release lets the button go.
void release(SelfTestRun& studio, const WindowPtr& window, const Drag& drag) {
  if (!studio.key(*window, "", kEscape)) return;
  // Lets go at the offset of the last move, 60 points right and down of the press, where the
  // pointer already is.
  studio.mouse(*window, MouseEventType::leftUp, drag.x + 60, drag.y + 60);
}

// Last stage of the group: reads the written file back, decodes it, checks its middle pixel, and
// only then ends the drag and closes the dialog.
void checkWritten(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Drag>& drag,
                  const std::filesystem::path& file, Result<void> written, std::function<void()> done) {
  if (!written) return studio.smokeFail("file promise write: " + written.error().localizedDescription());
  auto bytes = BoundedFile::read(file, {kMaxPromised, Error::own("not a file", 1), Error::own("too large", 2)});
  // A file that cannot be read is not decoded, so a missing, oversized or undecodable file gives
  // the same failure below. An image therefore implies that `bytes` holds a value, which the label
  // relies on for the size.
  auto image = bytes ? SelfTestRun::decoded(*bytes) : std::nullopt;
  if (!image) return studio.smokeFail("file promise write: nil");
  auto pixel = studio.sample(*image, image->width / 2, image->height / 2);
  if (!pixel) return;
  // The fixture's card is red, so a blank or unrelated picture fails here even though it decodes.
  // Each channel may be off by 2.
  if (!studio.check(SelfTestRun::close({(*pixel)[0], (*pixel)[1], (*pixel)[2]}, {255, 0, 0}, 2),
                    "the promise writes the real exported image bytes (" + std::to_string(bytes->size()) + " bytes)")) {
    return;
  }
  // The deadline timer is still pending and cannot be called back; this flag is what makes it do
  // nothing when it fires.
  drag->finished = true;
  // The drag has to end before the dialog is closed, or the next group would start with the button
  // still held.
  release(studio, window, *drag);
  studio.closeDialog(*window, std::move(done));
}

// Writes the promise once the page's name has come (or its wait is over),
// as a drop target's request would.
void writePromise(SelfTestRun& studio, const WindowPtr& window, const std::shared_ptr<Drag>& drag,
                  std::shared_ptr<NamedFilePromise> promise, std::string type, const std::filesystem::path& folder,
                  std::function<void()> done) {
  // First pass when the name is still open: register and leave. The callback enters this function
  // again with the same arguments, and the settled promise then takes the path below.
  if (!promise->settled()) {
    // The callback waits inside the promise for an unknown time, so it holds the run and the
    // window weakly and does nothing if either has gone.
    std::weak_ptr<SelfTestRun> weak = studio.weak_from_this();
    std::weak_ptr<DocumentWindow> held = window;
    return promise->whenSettled([weak, held, drag, promise, type, folder, done = std::move(done)] {
      auto self = weak.lock();
      auto w = held.lock();
      if (self && w) writePromise(*self, w, drag, promise, type, folder, done);
    });
  }
  // Asked for after settling, because before that the page's own name may not have arrived yet.
  auto name = promise->fileName(type);
  if (!studio.check(name == "Card.png",
                    "the promised file carries the export name, not WebKit's Unknown (" + name + ")")) {
    return;
  }
  // Gives "promised-Card.png", which keeps it apart from a plain "Card.png" saved into the same
  // folder.
  auto file = folder / ("promised-" + name);
  // The outcome arrives later through the callback; `file` is captured so that the check reads the
  // very path that was written.
  promise->write(file, resumeWith<Result<void>>(
                           studio, window,
                           [drag, file, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, Result<void> written) {
                             checkWritten(s, w, drag, file, std::move(written), done);
                           }));
}

}  // namespace

void SelfTestRun::acceptDragOut(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> done) {
  // Control splits after the press: the timers keep moving the mouse, while the drag hook takes
  // over once the web view starts a drag. `done` travels through the hook alone; the timers can
  // just fail the group.
  auto project = acceptanceDocument("accept-drag", "Drags");
  loadDocument(*window, std::move(project),
               resume(*this, window, [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 evaluate(s, w, std::string(SelfTestRun::domHelpers) + std::string(kPreview),
                          [folder, done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> point) {
                            const auto* pair = point && point->is_array() ? &point->get_array() : nullptr;
                            // Both elements are tested as numbers here because the two reads below
                            // dereference them without asking again.
                            if (!pair || pair->size() != 2 || !json::number((*pair)[0]) || !json::number((*pair)[1])) {
                              return s2.smokeFail("preview point");
                            }
                            auto drag = std::make_shared<Drag>();
                            drag->x = *json::number((*pair)[0]);
                            drag->y = *json::number((*pair)[1]);
                            // The hook is stored through the window itself, so a strong pointer to
                            // the window in it would keep the window alive.
                            std::weak_ptr<SelfTestRun> weak = s2.weak_from_this();
                            std::weak_ptr<DocumentWindow> held = w2;
                            // Installed before the mouse goes down, since the drag may begin at
                            // any of the moves and its start would otherwise be missed.
                            w2->drops().smokeDragSession = [weak, held, drag, folder,
                                                            done](const DraggingItems& items) {
                              auto self = weak.lock();
                              auto dragged = held.lock();
                              if (!self || !dragged) return;
                              // The promise must be there before the type is judged, as
                              // writePromise uses it without a test.
                              if (!items.promise) return self->smokeFail("WebKit drag is not a file promise");
                              if (!self->check(items.fileType == "image/png",
                                               "WebKit starts a native file promise "
                                               "for the dragged export preview")) {
                                return;
                              }
                              writePromise(*self, dragged, drag, items.promise, items.fileType, folder, done);
                            };
                            // If the press is not delivered, no move is scheduled, and so no
                            // deadline either.
                            if (!s2.mouse(*w2, MouseEventType::leftDown, drag->x, drag->y)) return;
                            // Builds a move by the same distance on both axes: with a press at
                            // (300, 200), move(20) drags to (320, 220). The offsets count from the
                            // press, not from the previous move.
                            auto move = [drag](double by) {
                              return [drag, by](SelfTestRun& s3, const WindowPtr& w3) {
                                s3.mouse(*w3, MouseEventType::leftDragged, drag->x + by, drag->y + by);
                              };
                            };
                            // A press alone is no drag; web views wait until the pointer has gone
                            // some distance. The growing offsets of 5, 20 and 60 first stay near
                            // the press and then go clearly past it.
                            after(s2, w2, kStepSeconds, move(5));
                            after(s2, w2, 2 * kStepSeconds, move(20));
                            after(s2, w2, 3 * kStepSeconds, [drag, move](SelfTestRun& s3, const WindowPtr& w3) {
                              move(60)(s3, w3);
                              // The deadline is started by the last move instead of by the press,
                              // so a delay in the earlier timers does not shorten it.
                              after(s3, w3, kStartBound, [drag](SelfTestRun& s4, const WindowPtr&) {
                                if (!drag->finished)
                                  s4.smokeFail(
                                      "WebKit did not start a drag "
                                      "from the export preview");
                              });
                            });
                          });
               }));
}

}  // namespace zorla
