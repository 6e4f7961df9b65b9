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

// A sheet that is not an alert: a window of its own (the print dialog, the
// version browser) shown by whoever owns it and recorded here, so its window
// counts as busy while it is up and a self-test run can read and end it.
struct SheetInfo {
  std::string title;
  // What kind of window it is: the toolkit's type name of the dialog.
  std::string kind;
};

// Ends an attached sheet as if the user had answered `response` (0 = Cancel).
using SheetRespond = std::function<void(int response)>;

class Sheets {
 public:
  virtual ~Sheets() = default;
  virtual void beginSheet(WindowPort& window, Alert alert, AlertDone done) = 0;
  virtual void runModal(Alert alert, AlertDone done) = 0;
  // An alert or an attached sheet is up on the window.
  virtual bool hasSheet(const WindowPort& window) const = 0;
  // An application-modal alert (one without a window) is open.
  virtual bool hasModal() const = 0;
  // Chooses button `index` of the window's sheet as if clicked; false when
  // there is no sheet or no such button.
  virtual bool clickSheetButton(WindowPort& window, int index) = 0;

  // Records `window`'s attached sheet. Alerts begun meanwhile wait until it
  // is detached. The owner calls detachSheet once the sheet has ended, by
  // `respond` or on its own.
  virtual void attachSheet(WindowPort& window, SheetInfo info, SheetRespond respond) = 0;
  virtual void detachSheet(const WindowPort& window) = 0;
  // The window's attached sheet; absent while none is up (alerts are not listed).
  virtual std::optional<SheetInfo> attachedSheet(const WindowPort& window) const = 0;
  // Ends the window's attached sheet with `response`; false when none is up.
  virtual bool endSheet(WindowPort& window, int response) = 0;
};

}  // namespace zorla
