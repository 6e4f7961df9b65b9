/*
 * Shows alerts as GTK message dialogs, one at a time for each window and one application-modal,
 * while later ones queue in waiting_. open() puts up a dialog and files its record in open_ under
 * the record's own address, which the signal handlers receive as their data. A response, a close
 * request or the dialog's destruction leads to finish(), which removes the record, posts the
 * answer and brings up the next waiting alert. A sheet in attached_ has no dialog here but makes
 * new alerts for its window wait until it is detached.
 */
#include "platform/GtkSheets.h"

#include <string>
#include <utility>

#include "platform/GtkWindowPort.h"

namespace zorla {

// One alert on screen. Its buttons use their indexes, 0 to buttons - 1, as response ids; cancel is
// the index reported when the alert is dismissed, or empty when only a button can answer it.
struct GtkSheets::Open {
  GtkSheets* sheets;
  const WindowPort* owner;  // nullptr: application-modal
  GRef<GtkWindow> dialog;
  AlertDone done;
  int buttons;
  std::optional<int> cancel;
};

GtkSheets::GtkSheets(MainQueue& queue) : queue_(queue) {}

GtkSheets::~GtkSheets() {
  for (auto& [key, open] : open_) {
    // Disconnected first: onDestroy would otherwise call finish, which takes records out of open_
    // during this loop and opens waiting alerts.
    g_signal_handlers_disconnect_by_data(open->dialog.get(), open.get());
    gtk_window_destroy(open->dialog.get());
  }
}

void GtkSheets::beginSheet(WindowPort& window, Alert alert, AlertDone done) {
  auto& port = dynamic_cast<GtkWindowPort&>(window);
  if (hasSheet(window)) {
    // The reference keeps the GTK window valid for openWaiting to examine even if it closes first.
    waiting_.push_back(Waiting{&window, GRef<GtkWindow>::ref(port.gtkWindow()), std::move(alert), std::move(done)});
    return;
  }
  open(&window, port.gtkWindow(), std::move(alert), std::move(done));
}

void GtkSheets::runModal(Alert alert, AlertDone done) {
  // One application-modal alert at a time, as for a window's sheets: two at
  // once would leave one of them without the focus it needs to be answered.
  if (hasModal()) {
    waiting_.push_back(Waiting{nullptr, GRef<GtkWindow>(), std::move(alert), std::move(done)});
    return;
  }
  open(nullptr, nullptr, std::move(alert), std::move(done));
}

void GtkSheets::open(const WindowPort* owner, GtkWindow* parent, Alert alert, AlertDone done) {
  if (alert.buttons.empty()) alert.buttons.emplace_back("OK");
  // An application-modal alert outlives whichever window it is shown over.
  const bool freeStanding = owner == nullptr;
  if (freeStanding) parent = freeStanding_.parent();
  GtkWidget* widget = gtk_message_dialog_new(
      parent, GtkDialogFlags(freeStanding ? GTK_DIALOG_MODAL : GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE, "%s", alert.message.c_str());
  if (!alert.informative.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(widget), "%s", alert.informative.c_str());
  }
  for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(widget), alert.buttons[i].c_str(), static_cast<int>(i));
  }
  gtk_dialog_set_default_response(GTK_DIALOG(widget), 0);
  // Window managers title an untitled window "Unnamed Window"; say whose it is.
  gtk_window_set_title(GTK_WINDOW(widget), "Zorla");
  std::optional<int> cancel = alert.cancelButton;
  // A lone button also answers a dismissal. With two buttons and no cancelButton, cancel stays
  // empty and closing the alert does nothing.
  if (!cancel && alert.buttons.size() == 1) cancel = 0;
  auto record = std::make_unique<Open>(Open{this, owner, GRef<GtkWindow>::ref(GTK_WINDOW(widget)), std::move(done),
                                            static_cast<int>(alert.buttons.size()), cancel});
  Open* key = record.get();
  g_signal_connect(widget, "response", G_CALLBACK(&GtkSheets::onResponse), key);
  g_signal_connect(widget, "close-request", G_CALLBACK(&GtkSheets::onCloseRequest), key);
  g_signal_connect(widget, "destroy", G_CALLBACK(&GtkSheets::onDestroy), key);
  open_.emplace(key, std::move(record));
  if (freeStanding) freeStanding_.track(GTK_WINDOW(widget));
  gtk_window_present(GTK_WINDOW(widget));
}

bool GtkSheets::hasSheet(const WindowPort& window) const {
  if (attached_.count(&window)) return true;
  for (const auto& [key, open] : open_) {
    if (open->owner == &window) return true;
  }
  return false;
}

bool GtkSheets::hasModal() const {
  for (const auto& [key, open] : open_) {
    if (!open->owner) return true;
  }
  return false;
}

bool GtkSheets::clickSheetButton(WindowPort& window, int index) {
  for (const auto& [key, open] : open_) {
    if (open->owner == &window) {
      if (index < 0 || index >= open->buttons) return false;
      // This runs onResponse at once, and finish then removes the entry the loop stands on, so the
      // loop must not continue.
      gtk_dialog_response(GTK_DIALOG(open->dialog.get()), index);
      return true;
    }
  }
  return false;
}

void GtkSheets::onResponse(GtkDialog*, int response, gpointer data) noexcept {
  auto* open = static_cast<Open*>(data);
  // GTK's own response ids are negative, so they never pass for a button: with three buttons 2 is
  // an answer, while GTK_RESPONSE_DELETE_EVENT falls through to cancel.
  if (response >= 0 && response < open->buttons) {
    open->sheets->finish(open, response);
  } else if (open->cancel) {
    open->sheets->finish(open, *open->cancel);
  }
}

gboolean GtkSheets::onCloseRequest(GtkWindow*, gpointer data) noexcept {
  auto* open = static_cast<Open*>(data);
  if (open->cancel) open->sheets->finish(open, *open->cancel);
  // Stops GTK's own closing: either finish has already destroyed the dialog, or it has to stay
  // until a button is clicked.
  return TRUE;
}

// A sheet's window went away and took the sheet with it: it ends as cancelled.
void GtkSheets::onDestroy(GtkWidget*, gpointer data) noexcept {
  auto* open = static_cast<Open*>(data);
  // With no cancel index there is no answer to give, and done is not called.
  open->sheets->finish(open, open->cancel);
}

void GtkSheets::finish(Open* open, std::optional<int> button) {
  // Taking the record out first makes a second call for the same alert harmless, and record keeps
  // it alive until this function returns.
  auto node = open_.extract(open);
  if (node.empty()) return;
  std::unique_ptr<Open> record = std::move(node.mapped());
  g_signal_handlers_disconnect_by_data(record->dialog.get(), record.get());
  if (!record->owner) freeStanding_.untrack(record->dialog.get());
  gtk_window_destroy(record->dialog.get());
  // Posted, so a waiting alert comes up before done runs, and an alert that done begins for the
  // same window queues behind it.
  if (record->done && button) queue_.post([done = std::move(record->done), index = *button] { done(index); });
  // The next alert waiting for the same window, or the next modal one, comes up now.
  openWaiting(record->owner);
}

void GtkSheets::openWaiting(const WindowPort* owner) {
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (it->owner != owner) continue;
    Waiting next = std::move(*it);
    waiting_.erase(it);
    if (!owner || gtk_widget_get_visible(GTK_WIDGET(next.parent.get()))) {
      this->open(next.owner, next.parent.get(), std::move(next.alert), std::move(next.done));
    } else if (next.done) {
      // Its window has closed meanwhile: the sheet ends unseen, as cancelled.
      std::optional<int> cancel = next.alert.cancelButton;
      // The "OK" that open() adds to an empty list is not there yet, so no buttons count as one
      // here.
      if (!cancel && next.alert.buttons.size() <= 1) cancel = 0;
      if (cancel) queue_.post([done = std::move(next.done), index = *cancel] { done(index); });
    }
    break;
  }
}

void GtkSheets::attachSheet(WindowPort& window, SheetInfo info, SheetRespond respond) {
  attached_[&window] = Attached{std::move(info), std::move(respond)};
}

void GtkSheets::detachSheet(const WindowPort& window) {
  // Only when something was attached: otherwise a waiting alert could come up over one still open
  // for this window.
  if (attached_.erase(&window)) openWaiting(&window);
}

std::optional<SheetInfo> GtkSheets::attachedSheet(const WindowPort& window) const {
  auto it = attached_.find(&window);
  if (it == attached_.end()) return std::nullopt;
  return it->second.info;
}

bool GtkSheets::endSheet(WindowPort& window, int response) {
  auto it = attached_.find(&window);
  if (it == attached_.end()) return false;
  // Moved out before detachSheet erases the entry. By the time respond runs, the sheet is gone and
  // the next waiting alert may already be up.
  SheetRespond respond = std::move(it->second.respond);
  detachSheet(window);
  if (respond) respond(response);
  return true;
}

}  // namespace zorla
