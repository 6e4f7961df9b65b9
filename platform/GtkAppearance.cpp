/*
 * Switches this process between light, dark and the desktop's own look by writing two GtkSettings
 * properties, and answers whether motion should be reduced and contrast raised. start() records
 * the theme and dark flag found at launch, then listens to the portal. apply() works out both
 * properties afresh from the mode, those launch values and the last portal answer; it runs after
 * every set() and each colour-scheme answer, so the two can come in either order.
 */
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
      }),
      contrastSetting_("org.freedesktop.appearance", "contrast", [this](GVariant* value) {
        // Cleared first, so a missing or non-numeric answer falls back to the GNOME key in
        // increaseContrast(); a number other than 1 gives false, which counts as an answer.
        portalContrast_ = std::nullopt;
        if (!value) return;
        auto unwrapped = PortalSetting::unwrapped(value);
        if (g_variant_is_of_type(unwrapped.get(), G_VARIANT_TYPE_UINT32)) {
          portalContrast_ = g_variant_get_uint32(unwrapped.get()) == 1;
        }
      }) {}

bool GtkAppearance::reduceMotion() const {
  GtkSettings* settings = settings_ ? settings_ : (gdk_display_get_default() ? gtk_settings_get_default() : nullptr);
  if (!settings) return false;
  gboolean animations = TRUE;
  g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
  return !animations;
}

bool GtkAppearance::increaseContrast() const {
  if (portalContrast_) return *portalContrast_;
  // A schema that is not installed would abort g_settings_new.
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (!source) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, "org.gnome.desktop.a11y.interface", TRUE);
  if (!schema) return false;
  bool has = g_settings_schema_has_key(schema, "high-contrast");
  g_settings_schema_unref(schema);
  if (!has) return false;
  auto a11y = GRef<GSettings>::adopt(g_settings_new("org.gnome.desktop.a11y.interface"));
  return g_settings_get_boolean(a11y.get(), "high-contrast");
}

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
  // A theme named just "-dark" keeps its name, since cutting the suffix would leave an empty one.
  // "Adwaita-dark" has 12 characters, and taking off 5 leaves "Adwaita".
  if (theme.size() > kDarkSuffix.size() && theme.ends_with(kDarkSuffix)) {
    return theme.substr(0, theme.size() - kDarkSuffix.size());
  }
  return theme;
}

void GtkAppearance::start() {
  // A set settings_ means already started: reading again would mistake values written by apply()
  // for the launch values.
  if (settings_ || !gdk_display_get_default()) return;
  settings_ = gtk_settings_get_default();
  if (!settings_) return;
  gboolean dark = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &dark, nullptr);
  launchDark_ = dark;
  launchTheme_ = themeName(settings_);
  portalSetting_.start();
  contrastSetting_.start();
}

void GtkAppearance::set(Mode mode) {
  start();
  mode_ = mode;
  apply();
}

void GtkAppearance::apply() {
  if (!settings_) return;
  bool dark = mode_ == Mode::dark || (mode_ == Mode::system && portalDark_.value_or(launchDark_));
  // Only light changes the name. With "Adwaita-dark" at launch, going to light and back to system
  // gives "Adwaita", then "Adwaita-dark" again.
  std::string theme = mode_ == Mode::light ? lightTheme(launchTheme_) : launchTheme_;
  if (themeName(settings_) != theme) g_object_set(settings_, "gtk-theme-name", theme.c_str(), nullptr);
  gboolean now = FALSE;
  g_object_get(settings_, "gtk-application-prefer-dark-theme", &now, nullptr);
  if (static_cast<bool>(now) != dark) g_object_set(settings_, "gtk-application-prefer-dark-theme", static_cast<gboolean>(dark), nullptr);
}

}  // namespace zorla
