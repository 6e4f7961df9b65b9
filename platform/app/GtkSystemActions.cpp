/*
 * Each window action resolves the port to its GtkWindow and does nothing when the port is of
 * another kind. Opening a page is asynchronous: a heap-held Launch travels through GIO to the
 * completion callback, which posts the outcome to the main queue. The emoji chooser owns its pick
 * callback and is taken off its parent only after its closing signal has finished.
 */
#include "platform/app/GtkSystemActions.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/GtkWindowPort.h"

namespace zorla {

namespace {

GtkWindow* gtkWindowOf(WindowPort& window) {
  auto* port = dynamic_cast<GtkWindowPort*>(&window);
  return port ? port->gtkWindow() : nullptr;
}

// Owned by the pending GIO call from openURL until launched takes it back. The queue is only
// borrowed and must outlive the launch.
struct Launch {
  MainQueue* queue;
  std::function<void(std::optional<Error>)> done;
};

void launched(GObject*, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(data));
  GError* error = nullptr;
  std::optional<Error> failure;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    failure = Error::own("No application could open the page.", 1);
    if (error) {
      failure->detail = error->message ? error->message : "";
      g_error_free(error);
    }
  }
  // With no callback to answer, the outcome is dropped.
  if (!launch->done) return;
  // Both values move into the closure, because the Launch is freed when this function returns.
  launch->queue->post([done = std::move(launch->done), failure = std::move(failure)] { done(failure); });
}

// The chooser's pick callback, owned by the popover.
struct Palette {
  std::function<void(std::string)> picked;
};

void emojiPicked(GtkEmojiChooser*, const char* text, gpointer data) noexcept {
  auto* palette = static_cast<Palette*>(data);
  if (text && palette->picked) palette->picked(text);
}

void paletteClosed(GtkPopover* popover, gpointer) noexcept {
  // Unparented on the next turn: the popover is still inside its own signal.
  g_idle_add_once([](gpointer p) { gtk_widget_unparent(GTK_WIDGET(p)); g_object_unref(p); }, g_object_ref(popover));
}

}  // namespace

void GtkSystemActions::showCharacterPalette(WindowPort& window, std::function<void(std::string)> picked) {
  auto* port = dynamic_cast<GtkWindowPort*>(&window);
  if (!port) return;
  GtkWidget* web = port->content().web();
  GtkWidget* chooser = gtk_emoji_chooser_new();
  auto* palette = new Palette{std::move(picked)};
  // The palette is deleted with the chooser, so the raw pointer given to the signal below stays
  // valid as long as the chooser can emit it.
  g_object_set_data_full(G_OBJECT(chooser), "zorla-palette", palette,
                         [](gpointer p) { delete static_cast<Palette*>(p); });
  g_signal_connect(chooser, "emoji-picked", G_CALLBACK(emojiPicked), palette);
  g_signal_connect(chooser, "closed", G_CALLBACK(paletteClosed), nullptr);
  // Over the middle of the page: where its focused field sits is the page's
  // own business.
  const GdkRectangle middle{gtk_widget_get_width(web) / 2, gtk_widget_get_height(web) / 2, 1, 1};
  // A one-pixel anchor: a page of 800 by 600 gives the point 400, 300.
  port->content().popup(GTK_POPOVER(chooser), middle);
}

void GtkSystemActions::minimize(WindowPort& window) {
  if (auto* w = gtkWindowOf(window)) gtk_window_minimize(w);
}

void GtkSystemActions::toggleZoom(WindowPort& window) {
  auto* w = gtkWindowOf(window);
  if (!w) return;
  // The window's own state decides, so a change made through the window manager is respected.
  if (gtk_window_is_maximized(w)) {
    gtk_window_unmaximize(w);
  } else {
    gtk_window_maximize(w);
  }
}

void GtkSystemActions::toggleFullScreen(WindowPort& window) {
  auto* w = gtkWindowOf(window);
  if (!w) return;
  if (gtk_window_is_fullscreen(w)) {
    gtk_window_unfullscreen(w);
  } else {
    gtk_window_fullscreen(w);
  }
}

void GtkSystemActions::requestClose(WindowPort& window) {
  // The same "close-request" the title bar's button sends.
  if (auto* w = gtkWindowOf(window)) gtk_window_close(w);
}

void GtkSystemActions::openURL(std::string_view url, std::function<void(std::optional<Error>)> done) {
  // GIO needs a terminated string, which a string_view does not promise.
  std::string address(url);
  auto launch = std::make_unique<Launch>(Launch{&queue_, std::move(done)});
  g_app_info_launch_default_for_uri_async(address.c_str(), nullptr, nullptr, &launched, launch.release());
}

}  // namespace zorla
