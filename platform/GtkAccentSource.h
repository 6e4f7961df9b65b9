#pragma once
// The desktop's accent colour on GTK: the desktop portal's appearance
// setting when it gives one, else the GTK theme's selection colour, else
// GNOME's default blue. Changes come from the portal's SettingChanged signal
// and from the GTK theme and dark-theme settings.
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <optional>

#include "main/ports/AccentSource.h"
#include "main/ports/MainQueue.h"
#include "platform/GRef.h"
#include "platform/PortalSetting.h"

namespace zorla {

class GtkAccentSource final : public AccentSource {
 public:
  explicit GtkAccentSource(MainQueue& queue);
  ~GtkAccentSource() override;
  GtkAccentSource(const GtkAccentSource&) = delete;
  GtkAccentSource& operator=(const GtkAccentSource&) = delete;

  std::optional<ScreenColor> current() override;
  // Starts listening (GTK must be initialised by then).
  void observe(std::function<void()> changed) override;

  // The portal's "accent-color" value: three numbers from 0 to 1, possibly
  // inside variants; anything else (the portal's "no preference" is out of
  // range) gives none.
  static std::optional<ScreenColor> fromPortal(GVariant* value);

 private:
  static void gtkSettingChanged(GObject*, GParamSpec*, gpointer self) noexcept;
  void announce();

  MainQueue& queue_;
  std::function<void()> changed_;
  GtkSettings* settings_ = nullptr;
  // What the portal said last; nullopt when it has no accent or never answered.
  std::optional<ScreenColor> portal_;
  // Last: its callbacks use the members above.
  PortalSetting portalSetting_;
};

}  // namespace zorla
