/*
 * Opens an exported page in a web view and window of its own, and runs scripts in it on request.
 * The constructor prepares the web context and network session, builds the view on them, shows the
 * window behind the others and then starts the load. A script's answer comes back through
 * finishRun(), which posts it to the main queue, so a completion does not run inside WebKit's
 * callback. Destroying the page cancels the scripts still running and closes its window.
 */
#include "platform/web/GtkExportedPageViewer.h"

#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>
#include <utility>

#include "platform/GRef.h"
#include "platform/web/JscConvert.h"

namespace zorla {

namespace {

// Lives on the heap from run() until finishRun() takes it back. It points to the queue and not to
// the page, so a call that ends after the page is gone touches nothing of it; the queue must
// outlive the call.
struct PendingRun {
  MainQueue* queue;
  PageCompletion done;
};

void finishRun(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<PendingRun> pending(static_cast<PendingRun*>(data));
  GError* error = nullptr;
  auto value = GRef<JSCValue>::adopt(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error));
  auto answer = JscConvert::scriptResult(value.get(), error);
  // An empty completion means nobody wants the answer. The finish call above has been made by
  // then, so the result is still collected.
  if (!pending->done) return;
  pending->queue->post([done = std::move(pending->done), answer = std::move(answer)]() mutable {
    done(std::move(answer));
  });
}

// Mapped with a user time of 0, which tells an X11 window manager not to
// focus it, then lowered below the other windows: the person's window keeps
// the keyboard. Elsewhere it is simply shown.
void showBehind(GtkWindow* window) {
  // Realizing creates the surface without mapping it, which leaves a moment to set the user time
  // before the window manager sees the window.
  gtk_widget_realize(GTK_WIDGET(window));
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  bool x11 = surface && GDK_IS_X11_SURFACE(surface);
  if (x11) gdk_x11_surface_set_user_time(surface, 0);
  gtk_widget_set_visible(GTK_WIDGET(window), TRUE);
  if (x11) {
    Display* display = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
    XLowerWindow(display, gdk_x11_surface_get_xid(surface));
    // Sends the request at once, where Xlib would otherwise keep it in its buffer.
    XFlush(display);
  }
}

class GtkExportedPage final : public ExportedPage {
 public:
  GtkExportedPage(MainQueue& queue, const std::filesystem::path& file, const std::filesystem::path& root)
      : queue_(queue), cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {
    context_ = GRef<WebKitWebContext>::adopt(webkit_web_context_new());
    // TRUE makes the folder read-only for the web process. The path is added before the view
    // exists, as the sandbox is fixed when the process starts.
    webkit_web_context_add_path_to_sandbox(context_.get(), root.c_str(), TRUE);
    session_ = GRef<WebKitNetworkSession>::adopt(webkit_network_session_new_ephemeral());
    // Both properties can be set only at construction, hence g_object_new with them in the call.
    view_ = GRef<WebKitWebView>::sink(WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(), "network-session", session_.get(), nullptr)));
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(view_.get()), FALSE);
    window_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window_, "Exported page");
    gtk_window_set_default_size(window_, GtkExportedPageViewer::kWidth, GtkExportedPageViewer::kHeight);
    gtk_window_set_resizable(window_, FALSE);
    gtk_window_set_child(window_, GTK_WIDGET(view_.get()));
    showBehind(window_);
    auto uri = GRef<GFile>::adopt(g_file_new_for_path(file.c_str()));
    char* text = g_file_get_uri(uri.get());
    webkit_web_view_load_uri(view_.get(), text);
    g_free(text);
  }

  // Cancelling makes outstanding scripts finish with an error, which their completions still
  // receive. The view has a reference of its own in view_, so it outlives the window until the
  // members are released.
  ~GtkExportedPage() override {
    g_cancellable_cancel(cancellable_.get());
    gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
    gtk_window_destroy(window_);
  }

  GtkExportedPage(const GtkExportedPage&) = delete;
  GtkExportedPage& operator=(const GtkExportedPage&) = delete;

  bool isLoading() const override { return webkit_web_view_is_loading(view_.get()); }

  // Returns at once. Ownership of the pending record passes to WebKit's callback data with
  // release(), and finishRun() takes it back once.
  void run(std::string_view body, PageCompletion done) override {
    auto pending = std::make_unique<PendingRun>(PendingRun{&queue_, std::move(done)});
    std::string script(body);
    webkit_web_view_call_async_javascript_function(view_.get(), script.c_str(), static_cast<gssize>(script.size()),
                                                   nullptr, nullptr, nullptr, cancellable_.get(), &finishRun,
                                                   pending.release());
  }

 private:
  MainQueue& queue_;
  GRef<GCancellable> cancellable_;
  GRef<WebKitWebContext> context_;
  GRef<WebKitNetworkSession> session_;
  GRef<WebKitWebView> view_;
  // Owned by GTK's list of top-level windows until destroyed.
  GtkWindow* window_ = nullptr;
};

}  // namespace

// The page keeps a reference to the queue, which therefore has to outlive it.
std::unique_ptr<ExportedPage> GtkExportedPageViewer::open(const std::filesystem::path& file,
                                                          const std::filesystem::path& root) {
  return std::make_unique<GtkExportedPage>(queue_, file, root);
}

}  // namespace zorla
