#pragma once
// Dialogs that belong to no window: application-modal alerts and an Open
// panel run without a window. Such a dialog must stay reachable: one shown
// while a document window is open is transient for it, and one that is up
// when a document window appears (a launch that failed to open its file, then
// opens its first window) becomes transient for that window and comes to the
// front again, so it is never hidden behind a window whose input it holds.
#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "main/ports/MainQueue.h"
#include "platform/GRef.h"

namespace zorla {

class FreeStandingDialogs {
 public:
  explicit FreeStandingDialogs(MainQueue& queue);
  ~FreeStandingDialogs();
  FreeStandingDialogs(const FreeStandingDialogs&) = delete;
  FreeStandingDialogs& operator=(const FreeStandingDialogs&) = delete;

  // The parent for a new dialog without a window: the active document window,
  // else the last visible one, else an owner window that is never shown (GTK
  // asks every dialog for a parent; with this one the window manager still
  // sees a dialog of its own).
  GtkWindow* parent();
  // Keeps `dialog` in front of document windows that appear while it is up.
  void track(GtkWindow* dialog);
  void untrack(GtkWindow* dialog);

 private:
  static void onToplevelsChanged(GListModel* list, guint position, guint removed, guint added,
                                 gpointer self) noexcept;
  void attachTo(GtkWindow* window);

  MainQueue& queue_;
  GRef<GtkWindow> placeholder_;
  std::vector<GRef<GtkWindow>> tracked_;
  GListModel* toplevels_ = nullptr;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace zorla
