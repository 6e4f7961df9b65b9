#pragma once
// Alerts on GTK 4.8 (which has no GtkAlertDialog): a modal GtkMessageDialog,
// transient for its window when it is a sheet, recorded as that window's one
// sheet; a second sheet for the same window waits until the first has ended.
// Buttons answer with their index; Escape and the close button choose the
// cancel button when there is one and are ignored otherwise.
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

 private:
  struct Open;
  struct Waiting {
    const WindowPort* owner;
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

  MainQueue& queue_;
  FreeStandingDialogs freeStanding_{queue_};
  std::map<Open*, std::unique_ptr<Open>> open_;
  std::deque<Waiting> waiting_;
};

}  // namespace zorla
