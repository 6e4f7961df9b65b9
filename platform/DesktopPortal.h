#pragma once
// Where the freedesktop desktop portal answers on the session bus.
namespace zorla::DesktopPortal {

inline constexpr const char* kName = "org.freedesktop.portal.Desktop";
inline constexpr const char* kPath = "/org/freedesktop/portal/desktop";

}  // namespace zorla::DesktopPortal
