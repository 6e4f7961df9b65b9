/*
 * Lists the applications that can open a file, shows them as buttons in a popover over the web
 * view, and launches the chosen one with the file. The caller gets the list from applications(),
 * passes it to show(), and receives an index into that same list, or nothing if the popover closed
 * without a choice. It then passes the service to open(), which looks the application up again by
 * its id. The choice and the launch result are both posted to the MainQueue.
 */
#include "platform/delivery/GtkSharePicker.h"

#include <gtk/gtk.h>

#include <set>
#include <string>
#include <utility>

#include "platform/GRef.h"
#include "platform/GtkWindowPort.h"

namespace zorla {

namespace {

// Takes the list GIO hands over, its references with it.
void appendApplications(GList* list, std::set<std::string>& seen, std::vector<ShareService>& out) {
  for (GList* item = list; item; item = item->next) {
    // Adopting the item's reference means that each way out of the round releases it; g_list_free
    // below then frees only the links.
    auto info = GRef<GAppInfo>::adopt(static_cast<GAppInfo*>(item->data));
    const char* id = g_app_info_get_id(info.get());
    // The id is null for an application without a desktop file, and open() could not find such a
    // one again.
    if (!id || std::string_view(id) == GtkSharePicker::kOwnDesktopId) continue;
    // The set is shared by both calls from applications(): with A and B recommended and A, B and C
    // in the full list, the result is A, B, C.
    if (!seen.insert(id).second) continue;
    const char* name = g_app_info_get_display_name(info.get());
    out.push_back(ShareService{id, name ? name : id});
  }
  g_list_free(list);
}

// Reports through one path: a click only records the choice and pops the popover down, and the
// closed signal posts the answer. A click outside and close() therefore end up in the same place,
// with no choice set.
class GtkSharePopup final : public SharePopup {
 public:
  GtkSharePopup(MainQueue& queue, GtkWindowPort& window, const std::vector<ShareService>& services,
                std::function<void(std::optional<std::size_t>)> chosen)
      : queue_(queue), chosen_(std::move(chosen)) {
    // Takes over the new widget's floating reference, so the popover stays valid for the
    // destructor even if its parent has let go of it.
    popover_ = GRef<GtkPopover>::sink(GTK_POPOVER(gtk_popover_new()));
    gtk_popover_set_position(popover_.get(), GTK_POS_TOP);
    GtkWidget* list = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    for (std::size_t i = 0; i < services.size(); ++i) {
      GtkWidget* button = gtk_button_new_with_label(services[i].title.c_str());
      gtk_button_set_has_frame(GTK_BUTTON(button), FALSE);
      gtk_widget_set_halign(gtk_button_get_child(GTK_BUTTON(button)), GTK_ALIGN_START);
      // Kept in the order of the services, so a button's position here is the index to report.
      buttons_.push_back(button);
      g_signal_connect(button, "clicked", G_CALLBACK(&GtkSharePopup::onClicked), this);
      gtk_box_append(GTK_BOX(list), button);
    }
    gtk_popover_set_child(popover_.get(), list);
    g_signal_connect(popover_.get(), "closed", G_CALLBACK(&GtkSharePopup::onClosed), this);
    GtkContentContainer& content = window.content();
    const int width = gtk_widget_get_width(content.web());
    const int height = gtk_widget_get_height(content.web());
    // Points at a single pixel set in from the web view's bottom right corner; the popover opens
    // above it.
    content.popup(popover_.get(), GdkRectangle{width - SharePicker::kAnchorInsetX,
                                               height - SharePicker::kAnchorInsetY, 1, 1});
  }
  ~GtkSharePopup() override {
    // The handlers hold a bare pointer to this object, so they go before the popover is taken
    // down. Deleting an open popup therefore never calls the chosen callback. The buttons still
    // exist here, as popover_ is released only after this body.
    for (GtkWidget* button : buttons_) g_signal_handlers_disconnect_by_data(button, this);
    g_signal_handlers_disconnect_by_data(popover_.get(), this);
    // GTK needs a popover to be unparented by hand, but its parent may already have dropped it.
    if (gtk_widget_get_parent(GTK_WIDGET(popover_.get()))) gtk_widget_unparent(GTK_WIDGET(popover_.get()));
  }
  GtkSharePopup(const GtkSharePopup&) = delete;
  GtkSharePopup& operator=(const GtkSharePopup&) = delete;

  void close() override { gtk_popover_popdown(popover_.get()); }

 private:
  static void onClicked(GtkButton* button, gpointer data) noexcept {
    auto* self = static_cast<GtkSharePopup*>(data);
    for (std::size_t i = 0; i < self->buttons_.size(); ++i) {
      // The choice must be stored before the popdown below, since the closed signal reads it.
      if (self->buttons_[i] == GTK_WIDGET(button)) self->choice_ = i;
    }
    gtk_popover_popdown(self->popover_.get());
  }
  static void onClosed(GtkPopover*, gpointer data) noexcept {
    auto* self = static_cast<GtkSharePopup*>(data);
    // An empty callback means the answer has already been posted, so a second closed signal does
    // nothing.
    if (!self->chosen_) return;
    self->queue_.post([chosen = std::move(self->chosen_), choice = self->choice_] { chosen(choice); });
    self->chosen_ = nullptr;
  }

  MainQueue& queue_;
  std::function<void(std::optional<std::size_t>)> chosen_;
  GRef<GtkPopover> popover_;
  std::vector<GtkWidget*> buttons_;
  // Stays empty unless a button was clicked, which tells the caller that nothing was chosen.
  std::optional<std::size_t> choice_;
};

}  // namespace

std::vector<ShareService> GtkSharePicker::applications(const std::filesystem::path& file) {
  gboolean uncertain = FALSE;
  // Only the file's name is looked at, not its contents, so the file need not be readable.
  char* type = g_content_type_guess(file.c_str(), nullptr, 0, &uncertain);
  std::set<std::string> seen;
  std::vector<ShareService> out;
  // The recommended applications go first and so head the list; the second call adds just those
  // not yet seen.
  appendApplications(g_app_info_get_recommended_for_type(type), seen, out);
  appendApplications(g_app_info_get_all_for_type(type), seen, out);
  g_free(type);
  return out;
}

std::unique_ptr<SharePopup> GtkSharePicker::show(WindowPort& window, std::vector<ShareService> services,
                                                 std::function<void(std::optional<std::size_t>)> chosen) {
  return std::make_unique<GtkSharePopup>(queue_, dynamic_cast<GtkWindowPort&>(window), services, std::move(chosen));
}

void GtkSharePicker::open(const ShareService& service, const std::filesystem::path& file,
                          std::function<void(std::optional<Error>)> done) {
  GRef<GAppInfo> app;
  GList* all = g_app_info_get_all();
  for (GList* item = all; item; item = item->next) {
    auto info = GRef<GAppInfo>::adopt(static_cast<GAppInfo*>(item->data));
    const char* id = g_app_info_get_id(info.get());
    // The loop runs on after a match because the remaining items still have references to release.
    // The match is kept through a second reference of its own.
    if (!app && id && service.id == id) app = info;
  }
  g_list_free(all);
  std::optional<Error> error;
  // The application may have been removed between listing and choosing.
  if (!app) {
    error = Error::own("The application is no longer installed.", 1);
  } else {
    auto gfile = GRef<GFile>::adopt(g_file_new_for_path(file.c_str()));
    // A list of one link on the stack: the launch only reads it, so there is nothing to free.
    GList files{gfile.get(), nullptr, nullptr};
    auto context = GRef<GdkAppLaunchContext>::adopt(gdk_display_get_app_launch_context(gdk_display_get_default()));
    GError* failure = nullptr;
    // Success means that the launch was accepted, not that the application managed to open the
    // file.
    if (!g_app_info_launch(app.get(), &files, G_APP_LAUNCH_CONTEXT(context.get()), &failure)) {
      error = Error::own(failure ? failure->message : "The application could not be started.", 2);
    }
    g_clear_error(&failure);
  }
  // Runs for success and failure alike; an empty error means success.
  queue_.post([done = std::move(done), error = std::move(error)] { done(error); });
}

}  // namespace zorla
