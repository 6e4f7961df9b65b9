#pragma once
// Alerts on GTK 4.8 (which has no GtkAlertDialog): a modal GtkMessageDialog,
// transient for its window when it is a sheet, recorded as that window's one
// sheet; a second sheet for the same window waits until the first has ended,
// and so does a second application-modal alert.
// Buttons answer with their index; Escape and the close button choose the
// cancel button when there is one and are ignored otherwise. Attached sheets
// that are not alerts (print dialog, version browser) are shown by their
// owners and only recorded here.
#include <gtk/gtk.h>

#include <deque>
#include <map>
#include <memory>

#include "main/ports/MainQueue.h"
#include "main/ports/Sheets.h"
#include "platform/FreeStandingDialogs.h"
#include "platform/GRef.h"

namespace zorla {

class GtkSheets final : public Sheets {
 public:
  explicit GtkSheets(MainQueue& queue);
  ~GtkSheets() override;

  void beginSheet(WindowPort& window, Alert alert, AlertDone done) override;
  void runModal(Alert alert, AlertDone done) override;
  bool hasSheet(const WindowPort& window) const override;
  bool hasModal() const override;
  bool clickSheetButton(WindowPort& window, int index) override;
  void attachSheet(WindowPort& window, SheetInfo info, SheetRespond respond) override;
  void detachSheet(const WindowPort& window) override;
  std::optional<SheetInfo> attachedSheet(const WindowPort& window) const override;
  bool endSheet(WindowPort& window, int response) override;

 private:
  struct Open;
  struct Waiting {
    const WindowPort* owner;  // nullptr: application-modal
    GRef<GtkWindow> parent;
    Alert alert;
    AlertDone done;
  };
  void open(const WindowPort* owner, GtkWindow* parent, Alert alert, AlertDone done);
  static void onResponse(GtkDialog* dialog, int response, gpointer data) noexcept;
  static gboolean onCloseRequest(GtkWindow* dialog, gpointer data) noexcept;
  static void onDestroy(GtkWidget* dialog, gpointer data) noexcept;
  // Ends `open`; `button` is passed on when present.
  void finish(Open* open, std::optional<int> button);
  // Brings up the next alert waiting for `owner`, if any.
  void openWaiting(const WindowPort* owner);

  struct Attached {
    SheetInfo info;
    SheetRespond respond;
  };

  MainQueue& queue_;
  FreeStandingDialogs freeStanding_{queue_};
  std::map<Open*, std::unique_ptr<Open>> open_;
  std::deque<Waiting> waiting_;
  std::map<const WindowPort*, Attached> attached_;
};

}  // namespace zorla
