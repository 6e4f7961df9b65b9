#pragma once
// Keys this desktop keeps for itself, and the keys that stand in for them.
// The menu model keeps the key equivalents the self-tests inspect (Show Next
// Tab is Control-Tab there, which lands on Super+Tab, the desktop's own
// application switcher); GTK draws and binds the desktop's usual keys for
// those items instead, from this table.
#include <gdk/gdk.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zorla::DesktopAccelerators {

// The key equivalent (characters, modifier mask) of the menu item that a
// press of `keyval` (the key's unshifted keyval) with `state` chooses, when
// the press is one of the table's desktop keys.
std::optional<std::pair<std::string, std::uint32_t>> modelKey(guint keyval, GdkModifierType state);

// The GTK accelerator shown beside an item with this key equivalent
// ("<Control>Page_Down"), when the table replaces it.
std::optional<std::string> shown(std::string_view key, std::uint32_t mask);

}  // namespace zorla::DesktopAccelerators
