#include "platform/GtkColorSampler.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

#include "platform/DesktopPortal.h"

#include "platform/GtkWindowPort.h"
#include "platform/X11ScreenSampler.h"

// Xlib's macros (Bool, Status, None) clash with C++ headers: it comes last.
#include <gdk/x11/gdkx.h>

namespace zorla {

namespace {

constexpr const char* kScreenshot = "org.freedesktop.portal.Screenshot";
constexpr const char* kRequest = "org.freedesktop.portal.Request";
constexpr int kCallTimeoutMs = 10000;

// The portal's parent-window handle: "x11:" and the window's X id in hex, or
// empty when the window has none.
std::string parentHandle(WindowPort& window) {
  auto* port = dynamic_cast<GtkWindowPort*>(&window);
  if (!port) return {};
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(port->gtkWindow()));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return {};
  char handle[32];
  g_snprintf(handle, sizeof handle, "x11:%lx", static_cast<unsigned long>(gdk_x11_surface_get_xid(surface)));
  return handle;
}

}  // namespace

struct GtkColorSampler::Request {
  GtkColorSampler* owner;
  std::weak_ptr<bool> alive;
  std::function<void(SampleResult)> done;
  std::string parent;
  std::string token;
  GRef<GDBusConnection> bus;
  guint subscription = 0;
  // The request object the portal answers on.
  std::string expectedPath;
  std::string returnedPath;
  ~Request() {
    if (bus && subscription) g_dbus_connection_signal_unsubscribe(bus.get(), subscription);
  }
};

GtkColorSampler::GtkColorSampler(MainQueue& queue)
    : queue_(queue), cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

GtkColorSampler::~GtkColorSampler() {
  *alive_ = false;
  g_cancellable_cancel(cancellable_.get());
}

void GtkColorSampler::pick(WindowPort& window, std::function<void(SampleResult)> done) {
  auto request = std::make_unique<Request>();
  request->owner = this;
  request->alive = alive_;
  request->done = std::move(done);
  request->parent = parentHandle(window);
  request->token = "zorla_sample_" + std::to_string(++counter_);
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &GtkColorSampler::busReady, request.release());
}

void GtkColorSampler::busReady(GObject*, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  std::string reason = error ? error->message : "";
  g_clear_error(&error);
  if (request->alive.expired()) return;
  if (!bus) return request->owner->fallBack(std::move(request), reason);
  request->bus = GRef<GDBusConnection>::adopt(bus);

  // The answer may come before the call returns its handle, so listen first,
  // on the path the portal documents for our token.
  std::string sender = g_dbus_connection_get_unique_name(bus);
  if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
  std::replace(sender.begin(), sender.end(), '.', '_');
  request->expectedPath = std::string(DesktopPortal::kPath) + "/request/" + sender + "/" + request->token;
  request->subscription =
      g_dbus_connection_signal_subscribe(bus, DesktopPortal::kName, kRequest, "Response", nullptr, nullptr,
                                         G_DBUS_SIGNAL_FLAGS_NONE, &GtkColorSampler::responded, request.get(), nullptr);

  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(request->token.c_str()));
  GCancellable* cancellable = request->owner->cancellable_.get();
  // Owned by the call from here on (and then by the subscription).
  Request* pending = request.release();
  // A portal that is neither running nor activatable answers at once with
  // an error, and our own sampler takes over.
  g_dbus_connection_call(bus, DesktopPortal::kName, DesktopPortal::kPath, kScreenshot, "PickColor",
                         g_variant_new("(sa{sv})", pending->parent.c_str(), &options), G_VARIANT_TYPE("(o)"),
                         G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancellable, &GtkColorSampler::called, pending);
}

void GtkColorSampler::called(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  auto reply = GRef<GVariant>::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  if (!reply) {
    // No portal on the bus, no such method, or none that answers.
    g_dbus_error_strip_remote_error(error);
    std::string reason = error->message;
    g_clear_error(&error);
    std::unique_ptr<Request> owned(request);
    if (owned->alive.expired()) return;
    return owned->owner->fallBack(std::move(owned), reason);
  }
  const char* path = nullptr;
  g_variant_get(reply.get(), "(&o)", &path);
  // Older portals choose their own path; the response follows it.
  request->returnedPath = path ? path : "";
  // The request lives on until its Response arrives.
}

GtkColorSampler::PortalOutcome GtkColorSampler::portalResponse(GVariant* parameters,
                                                               std::optional<ScreenColor>& color) {
  color.reset();
  if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})"))) return PortalOutcome::unavailable;
  guint32 response = 2;
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response, &results);
  auto owned = GRef<GVariant>::adopt(results);
  if (response == 1) return PortalOutcome::cancelled;
  if (response != 0) return PortalOutcome::unavailable;
  double r = 0, g = 0, b = 0;
  if (!g_variant_lookup(owned.get(), "color", "(ddd)", &r, &g, &b)) return PortalOutcome::unavailable;
  color = ScreenColor{ColorSpace::sRGB, r, g, b};
  return PortalOutcome::picked;
}

void GtkColorSampler::responded(GDBusConnection*, const char*, const char* path, const char*, const char*,
                                GVariant* parameters, gpointer data) noexcept {
  auto* request = static_cast<Request*>(data);
  if (path != request->expectedPath && path != request->returnedPath) return;
  std::unique_ptr<Request> owned(request);
  if (owned->alive.expired()) return;
  std::optional<ScreenColor> color;
  switch (portalResponse(parameters, color)) {
    case PortalOutcome::picked:
    case PortalOutcome::cancelled: {
      auto done = std::move(owned->done);
      // Later, on the main queue, as every port answers.
      owned->owner->queue_.post([done, color] { done(color); });
      return;
    }
    case PortalOutcome::unavailable:
      return owned->owner->fallBack(std::move(owned), "The desktop portal could not pick a color.");
  }
}

void GtkColorSampler::fallBack(std::unique_ptr<Request> request, const std::string& portalReason) {
  auto done = std::move(request->done);
  request.reset();
  GdkDisplay* display = gdk_display_get_default();
  if (display && GDK_IS_X11_DISPLAY(display)) {
    X11ScreenSampler::start(queue_, display, std::move(done));
    return;
  }
  std::string sentence = "Sampling the screen needs a desktop portal or an X11 display.";
  if (!portalReason.empty()) sentence += " " + portalReason;
  queue_.post([done, error = Error::own(std::move(sentence), 1)] { done(error); });
}

}  // namespace zorla
