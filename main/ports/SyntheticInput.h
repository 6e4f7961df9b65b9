#pragma once
// Mouse and key events made up for self-tests and delivered to one window's
// web view as the desktop delivers a person's input. Each call sends its
// events at once or says why it could not; what the page makes of them
// follows later.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

class WebPort;

// What a synthetic drop reports when its target turned it down.
inline constexpr std::string_view kDropRefused = "The drop was refused.";

enum class MouseEventType { leftDown, leftUp, leftDragged, moved };

class SyntheticInput {
 public:
  virtual ~SyntheticInput() = default;
  // One event at (x, y) of the view (origin top left, CSS pixels), with the
  // keys of `modifiers` (MenuModifier masks) held around it. A drag moves
  // with the button that an earlier leftDown pressed.
  virtual Result<void> mouse(WebPort& view, MouseEventType type, double x, double y, std::uint32_t modifiers) = 0;
  // A key down and a key up for each character of `characters`; for a
  // character that types nothing (Tab, Return, an arrow) or for none at all,
  // the key of the Mac key code `keyCode` (see SyntheticKeys).
  virtual Result<void> key(WebPort& view, std::string_view characters, std::uint16_t keyCode,
                           std::uint32_t modifiers) = 0;
  // Drops `files` at (x, y) of the view as a person dragging them from a
  // file manager does; `done` runs once, after the release, or with why
  // the drop could not be made.
  virtual void dropFiles(WebPort& view, std::vector<std::filesystem::path> files, double x, double y,
                         std::function<void(Result<void>)> done) = 0;
  // One notch of the vertical wheel with the pointer at (x, y) of the view
  // and the keys of `modifiers` held: `value` +1 turns it away from the
  // user (up), -1 towards.
  virtual Result<void> scroll(WebPort& view, double x, double y, int value, std::uint32_t modifiers) = 0;
};

}  // namespace zorla
