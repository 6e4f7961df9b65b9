#pragma once
// The application's appearance on GTK: "gtk-application-prefer-dark-theme"
// of this process's GtkSettings, which WebKitGTK's prefers-color-scheme
// follows. Light is forced by also taking the "-dark" off a dark theme's
// name; following the desktop puts back what the process started with, with
// the dark preference taken from the desktop portal's "color-scheme" where
// one answers, and kept following its changes. Nothing is written to the
// desktop's own settings.
#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "main/ports/Appearance.h"
#include "platform/PortalSetting.h"

namespace zorla {

class GtkAppearance final : public Appearance {
 public:
  GtkAppearance();
  GtkAppearance(const GtkAppearance&) = delete;
  GtkAppearance& operator=(const GtkAppearance&) = delete;

  // Takes the launch values and starts listening to the portal; GTK must be
  // initialised. set() starts it as well.
  void start();
  void set(Mode mode) override;
  Mode mode() const override { return mode_; }
  // "gtk-enable-animations" off; the portal's "contrast" 1, else the GNOME
  // accessibility key where its schema is installed, else off.
  bool reduceMotion() const override;
  bool increaseContrast() const override;

  // The portal's "color-scheme": 1 prefers dark, 2 prefers light, anything
  // else (0, no preference, or not a number) none.
  static std::optional<bool> prefersDark(GVariant* value);
  // A theme's light variant: "Adwaita-dark" → "Adwaita"; others unchanged.
  static std::string lightTheme(const std::string& theme);

 private:
  void apply();

  Mode mode_ = Mode::system;
  GtkSettings* settings_ = nullptr;
  bool launchDark_ = false;
  std::string launchTheme_;
  // The portal's preference; none when it has none or never answered.
  std::optional<bool> portalDark_;
  std::optional<bool> portalContrast_;
  // Last: its callbacks use the members above.
  PortalSetting portalSetting_;
  PortalSetting contrastSetting_;
};

}  // namespace zorla
