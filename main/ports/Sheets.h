#pragma once
// Alerts: as a sheet attached to one window (at most one per window), or
// application-modal when there is no window. Answers arrive as the index of
// the chosen button through `done`, later on the main queue; nothing waits.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zorla {

class WindowPort;

struct Alert {
  std::string message;
  std::string informative;
  // In order; the first is the default. Empty: one "OK" button.
  std::vector<std::string> buttons;
  // The button that Escape chooses.
  std::optional<int> cancelButton;
};

using AlertDone = std::function<void(int button)>;

class Sheets {
 public:
  virtual ~Sheets() = default;
  virtual void beginSheet(WindowPort& window, Alert alert, AlertDone done) = 0;
  virtual void runModal(Alert alert, AlertDone done) = 0;
  virtual bool hasSheet(const WindowPort& window) const = 0;
  // An application-modal alert (one without a window) is open.
  virtual bool hasModal() const = 0;
  // Chooses button `index` of the window's sheet as if clicked; false when
  // there is no sheet or no such button.
  virtual bool clickSheetButton(WindowPort& window, int index) = 0;
};

}  // namespace zorla
