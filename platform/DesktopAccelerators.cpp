/*
 * Translates in two directions through one small table: modelKey turns a key press into the menu
 * model's key equivalent, and shown turns a key equivalent into the accelerator to display. Keys
 * outside the table give nullopt in both.
 */
#include "platform/DesktopAccelerators.h"

#include <gtk/gtk.h>

#include <array>
#include <memory>

#include "main/menus/MenuModel.h"

namespace zorla::DesktopAccelerators {

namespace {

// The modifiers that count in a comparison. Other state bits, such as Caps Lock, are masked off,
// so they cannot stop a match.
constexpr auto kDesktopModifiers = GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK | GDK_ALT_MASK | GDK_SUPER_MASK);

struct Binding {
  guint keyval;
  GdkModifierType modifiers;
};

struct Row {
  std::string_view key;
  std::uint32_t mask;
  // The first is the one the menu shows.
  std::array<Binding, 2> bindings;
};

// Tab switching as in GNOME's own tabbed programs.
constexpr std::array<Row, 2> kTable{{
    {MenuKey::kTab, MenuModifier::kControl, {{{GDK_KEY_Page_Down, GDK_CONTROL_MASK}, {GDK_KEY_Tab, GDK_CONTROL_MASK}}}},
    {MenuKey::kTab,
     MenuModifier::kControl | MenuModifier::kShift,
     {{{GDK_KEY_Page_Up, GDK_CONTROL_MASK}, {GDK_KEY_Tab, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)}}}},
}};

}  // namespace

std::optional<std::pair<std::string, std::uint32_t>> modelKey(guint keyval, GdkModifierType state) {
  auto modifiers = GdkModifierType(state & kDesktopModifiers);
  // With Shift held, Tab commonly arrives as ISO_Left_Tab. Control+Shift with that key becomes Tab
  // here, matches the second row's second binding and yields kTab with Control and Shift.
  if (keyval == GDK_KEY_ISO_Left_Tab || keyval == GDK_KEY_KP_Tab) keyval = GDK_KEY_Tab;
  if (keyval == GDK_KEY_KP_Page_Down) keyval = GDK_KEY_Page_Down;
  if (keyval == GDK_KEY_KP_Page_Up) keyval = GDK_KEY_Page_Up;
  for (const auto& row : kTable) {
    for (const auto& binding : row.bindings) {
      // Modifiers must match exactly: Control+Page_Down is found, Control+Shift+Page_Down is not.
      if (binding.keyval == keyval && binding.modifiers == modifiers) return std::make_pair(std::string(row.key), row.mask);
    }
  }
  return std::nullopt;
}

std::optional<std::string> shown(std::string_view key, std::uint32_t mask) {
  for (const auto& row : kTable) {
    if (row.key != key || row.mask != (mask & MenuModifier::kAll)) continue;
    // GTK returns a newly allocated string; the pointer frees it with g_free once it has been
    // copied.
    std::unique_ptr<char, decltype(&g_free)> name(
        gtk_accelerator_name(row.bindings.front().keyval, row.bindings.front().modifiers), &g_free);
    return std::string(name.get());
  }
  return std::nullopt;
}

}  // namespace zorla::DesktopAccelerators
