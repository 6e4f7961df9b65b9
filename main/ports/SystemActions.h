#pragma once
// What the desktop itself does for the menu items that carry no command of
// ours: minimising, zooming, full screen and the close request of a window,
// and opening a web page in the default browser.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/Error.h"

namespace zorla {

class WindowPort;

class SystemActions {
 public:
  virtual ~SystemActions() = default;
  virtual void minimize(WindowPort& window) = 0;
  // Maximised windows return to their size, others are maximised.
  virtual void toggleZoom(WindowPort& window) = 0;
  virtual void toggleFullScreen(WindowPort& window) = 0;
  // As the window's close button: the window's delegate may refuse.
  virtual void requestClose(WindowPort& window) = 0;
  // `done` runs later on the main queue, with the reason when no browser
  // took the page.
  virtual void openURL(std::string_view url, std::function<void(std::optional<Error>)> done) = 0;
  // The desktop's emoji and symbol chooser over the window; `picked` gets
  // each text chosen in it.
  virtual void showCharacterPalette(WindowPort& window, std::function<void(std::string)> picked) = 0;
};

}  // namespace zorla
