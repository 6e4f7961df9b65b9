// The cold-start baseline: a bare GTK 4 window holding a WebKitGTK web view
// that loads a one-line page whose script posts one message. Prints the time
// from BENCH_T0_NS (CLOCK_REALTIME nanoseconds, taken by the caller just
// before starting this program) to that message, and to main() and to the
// window with its web view being shown, then exits.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double sinceStartMs() {
  const char* t0 = std::getenv("BENCH_T0_NS");
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const double nowNs = static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
  return t0 ? (nowNs - std::strtod(t0, nullptr)) / 1e6 : -1;
}

double mainAt = 0;
double shownAt = 0;

void received(WebKitUserContentManager*, JSCValue*, gpointer loop) {
  std::printf("first-message-ms %.1f process %.1f window %.1f\n", sinceStartMs(), mainAt, shownAt - mainAt);
  std::fflush(stdout);
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
}

}  // namespace

int main() {
  mainAt = sinceStartMs();
  gtk_init();
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 800);
  GtkWidget* view = webkit_web_view_new();
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
  g_signal_connect(content, "script-message-received::bench", G_CALLBACK(received), loop);
  webkit_user_content_manager_register_script_message_handler(content, "bench", nullptr);
  gtk_window_set_child(GTK_WINDOW(window), view);
  gtk_window_present(GTK_WINDOW(window));
  shownAt = sinceStartMs();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), "<script>webkit.messageHandlers.bench.postMessage(1)</script>",
                            "http://127.0.0.1/");
  g_main_loop_run(loop);
  gtk_window_destroy(GTK_WINDOW(window));
  g_main_loop_unref(loop);
  return 0;
}
