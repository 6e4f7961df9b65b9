#pragma once
// The desktop's own window actions on GTK 4 (minimise, maximise, full
// screen, the close request) and opening a web page with the default browser.
#include "main/ports/MainQueue.h"
#include "main/ports/SystemActions.h"

namespace zorla {

class GtkSystemActions final : public SystemActions {
 public:
  explicit GtkSystemActions(MainQueue& queue) : queue_(queue) {}
  void minimize(WindowPort& window) override;
  void toggleZoom(WindowPort& window) override;
  void toggleFullScreen(WindowPort& window) override;
  void requestClose(WindowPort& window) override;
  void openURL(std::string_view url, std::function<void(std::optional<Error>)> done) override;
  void showCharacterPalette(WindowPort& window, std::function<void(std::string)> picked) override;

 private:
  MainQueue& queue_;
};

}  // namespace zorla
