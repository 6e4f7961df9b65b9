#include "platform/GtkAppearance.h"

namespace zorla {

namespace {

constexpr std::string_view kDarkSuffix = "-dark";

std::string themeName(GtkSettings* settings) {
  char* name = nullptr;
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  std::string out = name ? name : "";
  g_free(name);
  return out;
}

}  // namespace

GtkAppearance::GtkAppearance()
    : portalSetting_("org.freedesktop.appearance", "color-scheme", [this](GVariant* value) {
        portalDark_ = prefersDark(value);
        apply();
      }) {}

std::optional<bool> GtkAppearance::prefersDark(GVariant* value) {
  if (!value) return std::nullopt;
  auto unwrapped = PortalSetting::unwrapped(value);
  if (!g_variant_is_of_type(unwrapped.get(), G_VARIANT_TYPE_UINT32)) return std::nullopt;
  switch (g_variant_get_uint32(unwrapped.get())) {
    case 1: return true;
    case 2: return false;
    default: return std::nullopt;
  }
}

std::string GtkAppearance::lightTheme(const std::string& theme) {
  if (theme.size() > kDarkSuffix.size() && theme.ends_with(kDarkSuffix)) {
    return theme.substr(0, theme.size() - kDarkSuffix.size());
  }
  return theme;
}

void GtkAppearance::start() {
  if (settings_ || !gdk_display_get_default()) return;
  settings_ = gtk_settings_get_default();
  if (!settings_) return;
  gboolean dark = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &dark, nullptr);
  launchDark_ = dark;
  launchTheme_ = themeName(settings_);
  portalSetting_.start();
}

void GtkAppearance::set(Mode mode) {
  start();
  mode_ = mode;
  apply();
}

void GtkAppearance::apply() {
  if (!settings_) return;
  bool dark = mode_ == Mode::dark || (mode_ == Mode::system && portalDark_.value_or(launchDark_));
  std::string theme = mode_ == Mode::light ? lightTheme(launchTheme_) : launchTheme_;
  if (themeName(settings_) != theme) g_object_set(settings_, "gtk-theme-name", theme.c_str(), nullptr);
  gboolean now = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &now, nullptr);
  if (static_cast<bool>(now) != dark) g_object_set(settings_, "gtk-application-prefer-dark-theme", static_cast<gboolean>(dark), nullptr);
}

}  // namespace zorla
