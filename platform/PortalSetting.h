#pragma once
// One setting of the desktop portal's Settings interface: read once, then
// every SettingChanged for it. Without a session bus or a portal nothing
// arrives.
#include <gio/gio.h>

#include <functional>
#include <string>

#include "platform/GRef.h"

namespace zorla {

class PortalSetting {
 public:
  // `changed` gets the value with any wrapping variants taken off, or
  // nullptr when the portal answered the read without one. It runs inside
  // GIO's callbacks.
  using Changed = std::function<void(GVariant* value)>;
  PortalSetting(std::string space, std::string key, Changed changed);
  ~PortalSetting();
  PortalSetting(const PortalSetting&) = delete;
  PortalSetting& operator=(const PortalSetting&) = delete;

  // Connects and reads; once, later calls do nothing.
  void start();
  // `value` without the variants older portals wrap it in.
  static GRef<GVariant> unwrapped(GVariant* value);

 private:
  static void busReady(GObject*, GAsyncResult* result, gpointer self) noexcept;
  static void readDone(GObject* source, GAsyncResult* result, gpointer self) noexcept;
  static void settingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant* parameters, gpointer self) noexcept;

  std::string space_;
  std::string key_;
  Changed changed_;
  bool started_ = false;
  GRef<GCancellable> cancellable_;
  GRef<GDBusConnection> bus_;
  guint subscription_ = 0;
};

}  // namespace zorla
