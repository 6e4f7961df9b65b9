#pragma once
// Synthetic input with XTest on the display the application runs on, which
// in self-tests is the test's own: the X server delivers the events as it
// does a person's, so the page sees them as trusted. Off X11 every call
// reports that it cannot run.
#include "main/ports/MainQueue.h"
#include "main/ports/SyntheticInput.h"

namespace zorla {

class GtkSyntheticInput final : public SyntheticInput {
 public:
  explicit GtkSyntheticInput(MainQueue& queue) : queue_(queue) {}
  Result<void> mouse(WebPort& view, MouseEventType type, double x, double y, std::uint32_t modifiers) override;
  // The view's window must be the active one, which the X server sends keys
  // to; the view takes the window's keyboard focus first when it lacks it.
  Result<void> key(WebPort& view, std::string_view characters, std::uint16_t keyCode,
                   std::uint32_t modifiers) override;
  // X11 wheels are buttons: 4 for up (+1), 5 for down (-1).
  Result<void> scroll(WebPort& view, double x, double y, int value, std::uint32_t modifiers) override;
  // A real XDND drag from a source window of ours (SyntheticDrop).
  void dropFiles(WebPort& view, std::vector<std::filesystem::path> files, double x, double y,
                 std::function<void(Result<void>)> done) override;

 private:
  MainQueue& queue_;
};

}  // namespace zorla
