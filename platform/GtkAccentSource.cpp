#include "platform/GtkAccentSource.h"

#include <utility>

#include "platform/DesktopPortal.h"

namespace zorla {

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "accent-color";
constexpr int kReadTimeoutMs = 3000;

// GNOME's default accent, for desktops that name none.
constexpr ScreenColor kDefaultAccent{ColorSpace::sRGB, 0x35 / 255.0, 0x84 / 255.0, 0xe4 / 255.0};

std::optional<ScreenColor> themeSelectionColor() {
  if (!gdk_display_get_default()) return std::nullopt;
  auto probe = GRef<GtkWidget>::sink(gtk_label_new(""));
  GdkRGBA rgba{};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  const bool found = gtk_style_context_lookup_color(gtk_widget_get_style_context(probe.get()),
                                                    "theme_selected_bg_color", &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!found) return std::nullopt;
  return ScreenColor{ColorSpace::sRGB, rgba.red, rgba.green, rgba.blue};
}

}  // namespace

GtkAccentSource::GtkAccentSource(MainQueue& queue)
    : queue_(queue), cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

GtkAccentSource::~GtkAccentSource() {
  g_cancellable_cancel(cancellable_.get());
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
  if (settings_) g_signal_handlers_disconnect_by_data(settings_, this);
}

std::optional<ScreenColor> GtkAccentSource::current() {
  if (portal_) return portal_;
  if (auto theme = themeSelectionColor()) return theme;
  return kDefaultAccent;
}

void GtkAccentSource::observe(std::function<void()> changed) {
  changed_ = std::move(changed);
  if (!settings_ && gdk_display_get_default()) {
    settings_ = gtk_settings_get_default();
    g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(&GtkAccentSource::gtkSettingChanged), this);
    g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(&GtkAccentSource::gtkSettingChanged), this);
  }
  if (!bus_) g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &GtkAccentSource::busReady, this);
}

std::optional<ScreenColor> GtkAccentSource::fromPortal(GVariant* value) {
  if (!value) return std::nullopt;
  auto unwrapped = GRef<GVariant>::ref(value);
  // Older portals wrap the value in one more variant.
  while (g_variant_is_of_type(unwrapped.get(), G_VARIANT_TYPE_VARIANT)) {
    unwrapped = GRef<GVariant>::adopt(g_variant_get_variant(unwrapped.get()));
  }
  if (!g_variant_is_of_type(unwrapped.get(), G_VARIANT_TYPE("(ddd)"))) return std::nullopt;
  double r = 0, g = 0, b = 0;
  g_variant_get(unwrapped.get(), "(ddd)", &r, &g, &b);
  for (double c : {r, g, b}) {
    if (!(c >= 0 && c <= 1)) return std::nullopt;
  }
  return ScreenColor{ColorSpace::sRGB, r, g, b};
}

void GtkAccentSource::busReady(GObject*, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    // Cancelled (the source is gone) or no session bus: the theme answers.
    g_clear_error(&error);
    return;
  }
  auto* self = static_cast<GtkAccentSource*>(data);
  self->bus_ = GRef<GDBusConnection>::adopt(bus);
  self->subscription_ =
      g_dbus_connection_signal_subscribe(bus, DesktopPortal::kName, kSettings, "SettingChanged", DesktopPortal::kPath,
                                         kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, &GtkAccentSource::settingChanged, self,
                                         nullptr);
  g_dbus_connection_call(bus, DesktopPortal::kName, DesktopPortal::kPath, kSettings, "Read",
                         g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
                         kReadTimeoutMs, self->cancellable_.get(), &GtkAccentSource::readDone, self);
}

void GtkAccentSource::readDone(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  auto reply = GRef<GVariant>::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  if (!reply) {
    // No portal, no such setting, or the source is gone.
    g_clear_error(&error);
    return;
  }
  auto* self = static_cast<GtkAccentSource*>(data);
  auto value = GRef<GVariant>::adopt(g_variant_get_child_value(reply.get(), 0));
  auto accent = fromPortal(value.get());
  if (accent == self->portal_) return;
  self->portal_ = accent;
  self->announce();
}

void GtkAccentSource::settingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                     GVariant* parameters, gpointer data) noexcept {
  auto* self = static_cast<GtkAccentSource*>(data);
  const char* space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  auto owned = GRef<GVariant>::adopt(value);
  if (g_strcmp0(space, kNamespace) != 0 || g_strcmp0(key, kKey) != 0) return;
  self->portal_ = fromPortal(owned.get());
  self->announce();
}

void GtkAccentSource::gtkSettingChanged(GObject*, GParamSpec*, gpointer data) noexcept {
  static_cast<GtkAccentSource*>(data)->announce();
}

void GtkAccentSource::announce() {
  if (!changed_) return;
  // On the next turn, never from inside a GTK or D-Bus callback.
  auto changed = changed_;
  queue_.post([changed] { changed(); });
}

}  // namespace zorla
