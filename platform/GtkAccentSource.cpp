/*
 * Supplies an accent colour from three sources in order of preference and reports when one of them
 * may have changed. The portal's callback stores its latest value in portal_, which current reads
 * first; the theme colour is looked up anew on each call that gets that far. observe connects the
 * signals, and both kinds of change end in announce, which posts the callback to the queue.
 */
#include "platform/GtkAccentSource.h"

#include <utility>


namespace zorla {

namespace {


// GNOME's default accent, for desktops that name none.
constexpr ScreenColor kDefaultAccent{ColorSpace::sRGB, 0x35 / 255.0, 0x84 / 255.0, 0xe4 / 255.0};

std::optional<ScreenColor> themeSelectionColor() {
  if (!gdk_display_get_default()) return std::nullopt;
  // A new widget has a floating reference; sink claims it, so the probe is released on return.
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
    : queue_(queue), portalSetting_("org.freedesktop.appearance", "accent-color", [this](GVariant* value) {
        auto accent = fromPortal(value);
        // Comparing optionals means that losing the accent counts as a change too. portal_ is
        // updated before announce, so the callback sees the new value.
        if (accent == portal_) return;
        portal_ = accent;
        announce();
      }) {}

// The settings object is GTK's own, so only the handlers carrying this pointer are removed.
GtkAccentSource::~GtkAccentSource() {
  if (settings_) g_signal_handlers_disconnect_by_data(settings_, this);
}

std::optional<ScreenColor> GtkAccentSource::current() {
  if (portal_) return portal_;
  if (auto theme = themeSelectionColor()) return theme;
  return kDefaultAccent;
}

// A later call replaces the callback without connecting the theme signals twice. Without a display
// only the portal is started.
void GtkAccentSource::observe(std::function<void()> changed) {
  changed_ = std::move(changed);
  if (!settings_ && gdk_display_get_default()) {
    settings_ = gtk_settings_get_default();
    g_signal_connect(settings_, "notify::gtk-theme-name", G_CALLBACK(&GtkAccentSource::gtkSettingChanged), this);
    g_signal_connect(settings_, "notify::gtk-application-prefer-dark-theme",
                     G_CALLBACK(&GtkAccentSource::gtkSettingChanged), this);
  }
  portalSetting_.start();
}

std::optional<ScreenColor> GtkAccentSource::fromPortal(GVariant* value) {
  if (!value) return std::nullopt;
  auto unwrapped = PortalSetting::unwrapped(value);
  if (!g_variant_is_of_type(unwrapped.get(), G_VARIANT_TYPE("(ddd)"))) return std::nullopt;
  double r = 0, g = 0, b = 0;
  g_variant_get(unwrapped.get(), "(ddd)", &r, &g, &b);
  for (double c : {r, g, b}) {
    // Written as a negation so that NaN fails as well. (0.2, 0.5, 0.9) passes, while (-1, -1, -1)
    // gives nullopt.
    if (!(c >= 0 && c <= 1)) return std::nullopt;
  }
  return ScreenColor{ColorSpace::sRGB, r, g, b};
}

void GtkAccentSource::gtkSettingChanged(GObject*, GParamSpec*, gpointer data) noexcept {
  static_cast<GtkAccentSource*>(data)->announce();
}

// The posted closure carries its own copy of the callback, so it does not touch this object, and a
// callback replaced in the meantime still runs for this change.
void GtkAccentSource::announce() {
  if (!changed_) return;
  // On the next turn, never from inside a GTK or D-Bus callback.
  auto changed = changed_;
  queue_.post([changed] { changed(); });
}

}  // namespace zorla
