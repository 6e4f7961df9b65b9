/*
 * Finds a parent for dialogs that have no window and re-parents those still up when a document
 * window appears. track keeps a dialog in a list and starts watching GTK's toplevels; a new
 * application window then leads, one queue turn later, to attachTo. untrack must follow when a
 * dialog is done, because the list holds a reference to it.
 */
#include "platform/FreeStandingDialogs.h"

#include <algorithm>

namespace zorla {

namespace {

// Document windows are the application's windows; dialogs are plain windows.
bool isDocumentWindow(GtkWidget* widget) { return GTK_IS_APPLICATION_WINDOW(widget); }

}  // namespace

FreeStandingDialogs::FreeStandingDialogs(MainQueue& queue) : queue_(queue) {}

// The toplevel list belongs to GTK and outlives this object, so the handler has to go. GTK also
// holds its own reference to the placeholder, so releasing ours would not destroy that window.
FreeStandingDialogs::~FreeStandingDialogs() {
  if (toplevels_) g_signal_handlers_disconnect_by_data(toplevels_, this);
  if (placeholder_) gtk_window_destroy(placeholder_.get());
}

GtkWindow* FreeStandingDialogs::parent() {
  GListModel* toplevels = gtk_window_get_toplevels();
  GtkWindow* chosen = nullptr;
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto item = GRef<GtkWidget>::adopt(static_cast<GtkWidget*>(g_list_model_get_item(toplevels, i)));
    if (!isDocumentWindow(item.get()) || !gtk_widget_get_visible(item.get())) continue;
    // GTK's list keeps the window alive after our reference goes.
    chosen = GTK_WINDOW(item.get());
    // An active window ends the search. Otherwise chosen is overwritten on each pass, which leaves
    // the last visible one.
    if (gtk_window_is_active(chosen)) break;
  }
  if (chosen) return chosen;
  // Made on first need and then reused.
  if (!placeholder_) placeholder_ = GRef<GtkWindow>::ref(GTK_WINDOW(gtk_window_new()));
  return placeholder_.get();
}

void FreeStandingDialogs::track(GtkWindow* dialog) {
  tracked_.push_back(GRef<GtkWindow>::ref(dialog));
  if (!toplevels_) {
    toplevels_ = gtk_window_get_toplevels();
    g_signal_connect(toplevels_, "items-changed", G_CALLBACK(&FreeStandingDialogs::onToplevelsChanged), this);
  }
}

// Removes every entry for the dialog, so one call undoes repeated track calls.
void FreeStandingDialogs::untrack(GtkWindow* dialog) {
  std::erase_if(tracked_, [dialog](const GRef<GtkWindow>& d) { return d.get() == dialog; });
}

void FreeStandingDialogs::onToplevelsChanged(GListModel* list, guint position, guint, guint added,
                                             gpointer data) noexcept {
  auto* self = static_cast<FreeStandingDialogs*>(data);
  // The handler stays connected after the last untrack, so an empty list is the usual quiet case.
  if (self->tracked_.empty()) return;
  for (guint i = position; i < position + added; ++i) {
    auto item = GRef<GtkWidget>::adopt(static_cast<GtkWidget*>(g_list_model_get_item(list, i)));
    if (!item || !isDocumentWindow(item.get())) continue;
    // A window is listed as it is created; it is shown later in the same
    // turn, so look again on the next one.
    std::weak_ptr<int> alive = self->life_;
    // The closure owns a reference to the window, but for this object it has only the weak life_
    // token, which expires on destruction and turns the call into a no-op.
    self->queue_.post([self, alive, window = GRef<GtkWindow>::ref(GTK_WINDOW(item.get()))] {
      if (!alive.expired()) self->attachTo(window.get());
    });
  }
}

void FreeStandingDialogs::attachTo(GtkWindow* window) {
  // The window may still be hidden, or hidden again, by the time the queued call runs.
  if (!gtk_widget_get_visible(GTK_WIDGET(window))) return;
  for (const auto& dialog : tracked_) {
    gtk_window_set_transient_for(dialog.get(), window);
    gtk_window_present(dialog.get());
  }
}

}  // namespace zorla
