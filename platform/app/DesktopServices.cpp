/*
 * Connects the application to the desktop: process exit and standard streams, opening links, the
 * session's runtime folder and the recent-documents list. Link requests are sent without waiting.
 * Only the bus variant reports an outcome, through a callback that travels on the heap from
 * openThroughBus() to busOpened().
 */
#include "platform/app/DesktopServices.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace zorla {

void ProcessHost::exit(int status) {
  std::fflush(nullptr);
  std::exit(status);
}

void ProcessHost::writeError(std::string_view text) {
  // Writes by length, since a string_view need not end in a zero byte.
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ProcessHost::writeOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The desktop picks the browser; if it has none, nothing opens and nothing
// is waiting for an answer.
void ProcessHost::openInBrowser(std::string_view url) {
  // The copy supplies the terminating zero the C call needs.
  std::string text(url);
  g_app_info_launch_default_for_uri_async(text.c_str(), nullptr, nullptr, nullptr, nullptr);
}

namespace {

using BusDone = std::function<void(std::optional<std::string>)>;

void busOpened(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  // Takes back the callback that openThroughBus() allocated, so it is freed on each path.
  std::unique_ptr<BusDone> done(static_cast<BusDone*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) g_variant_unref(reply);
  std::optional<std::string> failure;
  if (error) {
    failure = error->message ? error->message : "D-Bus error";
    g_error_free(error);
  }
  (*done)(std::move(failure));
}

}  // namespace

std::optional<std::filesystem::path> ProcessHost::runtimeFolder() const {
  // GLib's fallback for a missing XDG_RUNTIME_DIR is the cache folder, which
  // outlives the session: no records there.
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value gives no folder. With /run/user/1000 the result is
  // /run/user/1000/zorla; nothing is created here.
  if (!runtime || runtime[0] != '/') return std::nullopt;
  return std::filesystem::path(runtime) / "zorla";
}

void ProcessHost::openThroughBus(std::string_view uri, std::function<void(std::optional<std::string>)> done) {
  GApplication* app = g_application_get_default();
  GDBusConnection* bus = app ? g_application_get_dbus_connection(app) : nullptr;
  const char* name = app ? g_application_get_application_id(app) : nullptr;
  const char* path = app ? g_application_get_dbus_object_path(app) : nullptr;
  // Here done runs before the function returns; otherwise it runs later from the main loop, so
  // callers must cope with both.
  if (!bus || !name || !path) return done("The application has no name on the session bus.");
  std::string link(uri);
  const char* uris[] = {link.c_str(), nullptr};
  // The null stands for an empty a{sv} dictionary, the platform data of the Open method. The call
  // below takes over the floating variant.
  GVariant* parameters = g_variant_new("(^asa{sv})", uris, nullptr);
  g_dbus_connection_call(bus, name, path, "org.freedesktop.Application", "Open", parameters, nullptr,
                         G_DBUS_CALL_FLAGS_NONE, 3000, nullptr, &busOpened, new BusDone(std::move(done)));
}

void GtkRecentDocuments::note(const std::filesystem::path& file) {
  std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr), &g_free);
  // A path that is not absolute has no URI, so it is left out.
  if (uri) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
}

}  // namespace zorla
