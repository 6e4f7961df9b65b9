/*
 * Follows one portal setting in asynchronous steps: start asks for the session bus, busReady
 * subscribes to changes and sends the read, and readDone and settingChanged both hand an unwrapped
 * value to changed_. A step that fails ends the chain silently. The callbacks get a bare this,
 * which cancellation and unsubscribing protect.
 */
#include "platform/PortalSetting.h"

#include <utility>

#include "platform/DesktopPortal.h"

namespace zorla {

namespace {

constexpr const char* kSettings = "org.freedesktop.portal.Settings";
constexpr int kReadTimeoutMs = 3000;

}  // namespace

PortalSetting::PortalSetting(std::string space, std::string key, Changed changed)
    : space_(std::move(space)),
      key_(std::move(key)),
      changed_(std::move(changed)),
      cancellable_(GRef<GCancellable>::adopt(g_cancellable_new())) {}

PortalSetting::~PortalSetting() {
  // Pending calls now finish with an error, and on that path the callbacks never touch their data
  // pointer.
  g_cancellable_cancel(cancellable_.get());
  if (bus_ && subscription_) g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
}

// Returns a reference of its own. A uint32 inside two variants goes round the loop twice; a plain
// value or null comes back as it is.
GRef<GVariant> PortalSetting::unwrapped(GVariant* value) {
  auto out = GRef<GVariant>::ref(value);
  while (out && g_variant_is_of_type(out.get(), G_VARIANT_TYPE_VARIANT)) {
    out = GRef<GVariant>::adopt(g_variant_get_variant(out.get()));
  }
  return out;
}

void PortalSetting::start() {
  if (started_) return;
  // Set before the outcome is known, so a failed connection is not tried again.
  started_ = true;
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &PortalSetting::busReady, this);
}

void PortalSetting::busReady(GObject*, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    // Cancelled (we are gone) or no session bus.
    g_clear_error(&error);
    return;
  }
  // Only a successful result shows that the object still exists, so data is used from here on.
  auto* self = static_cast<PortalSetting*>(data);
  self->bus_ = GRef<GDBusConnection>::adopt(bus);
  // Subscribed before the read is sent, so a change in between is not missed. The bus filters on
  // the first argument, the space; the key is checked in settingChanged.
  self->subscription_ = g_dbus_connection_signal_subscribe(
      bus, DesktopPortal::kName, kSettings, "SettingChanged", DesktopPortal::kPath, self->space_.c_str(),
      G_DBUS_SIGNAL_FLAGS_NONE, &PortalSetting::settingChanged, self, nullptr);
  g_dbus_connection_call(bus, DesktopPortal::kName, DesktopPortal::kPath, kSettings, "Read",
                         g_variant_new("(ss)", self->space_.c_str(), self->key_.c_str()), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NONE, kReadTimeoutMs, self->cancellable_.get(), &PortalSetting::readDone,
                         self);
}

void PortalSetting::readDone(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  GError* error = nullptr;
  auto reply = GRef<GVariant>::adopt(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
  if (!reply) {
    // No portal, no such setting, or we are gone.
    g_clear_error(&error);
    return;
  }
  auto* self = static_cast<PortalSetting*>(data);
  auto value = GRef<GVariant>::adopt(g_variant_get_child_value(reply.get(), 0));
  self->changed_(unwrapped(value.get()).get());
}

void PortalSetting::settingChanged(GDBusConnection*, const char*, const char*, const char*, const char*,
                                   GVariant* parameters, gpointer data) noexcept {
  auto* self = static_cast<PortalSetting*>(data);
  const char* space = nullptr;
  const char* key = nullptr;
  GVariant* value = nullptr;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  // The strings are borrowed from parameters, while the value comes with a reference that owned
  // must release.
  g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
  auto owned = GRef<GVariant>::adopt(value);
  if (self->space_ != space || self->key_ != key) return;
  self->changed_(unwrapped(owned.get()).get());
}

}  // namespace zorla
