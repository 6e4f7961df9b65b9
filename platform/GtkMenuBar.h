#pragma once
// The menu model drawn by GTK 4: one GMenu per menu (separators become
// sections), one application GAction per item (a boolean-state action for
// items with a check mark), the menu bar shown on every document window, and
// each window's key presses offered to the model's key equivalents before the
// web view sees them (through the desktop's own keys where DesktopAccelerators
// replaces one). Accelerators are only displayed through the items'
// "accel" attribute; matching them is the model's, so a disabled item's
// shortcut does nothing and no key runs twice.
#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/ports/MenuBarPort.h"
#include "platform/GRef.h"

namespace zorla {

class GtkMenuBar final : public MenuBarPort {
 public:
  // Application actions are named this followed by the item's serial.
  static constexpr std::string_view kActionPrefix = "menu-item-";

  explicit GtkMenuBar(GtkApplication* application);
  ~GtkMenuBar() override;
  GtkMenuBar(const GtkMenuBar&) = delete;
  GtkMenuBar& operator=(const GtkMenuBar&) = delete;

  void install(std::shared_ptr<Menu> mainMenu) override;
  void refresh() override;

  // The GTK accelerator text ("<Control><Shift>g") for a key equivalent, or
  // for a shortcut label that has no key equivalent; nullopt when GTK has no
  // name for the key.
  static std::optional<std::string> acceleratorText(std::string_view key, std::uint32_t mask);
  static std::optional<std::string> labelAccelerator(std::string_view label);
  // The key equivalent a key press stands for: the key's character without
  // Shift (from the layout `group`), and the mask of its modifiers.
  static std::optional<std::pair<std::string, std::uint32_t>> keyEquivalent(GdkDisplay* display, guint keycode,
                                                                           GdkModifierType state, guint group);
  // The name of the application action that draws `item`.
  static std::string actionName(const MenuItem& item) { return std::string(kActionPrefix) + std::to_string(item.serial); }
  // Offers a key press to the menus as a window would; true when handled.
  bool handleKey(GdkDisplay* display, guint keycode, GdkModifierType state, guint group);

 private:
  struct Drawn {
    std::weak_ptr<Menu> menu;
    GRef<GMenu> model;
    std::optional<std::uint64_t> revision;
    std::vector<std::string> actions;
    // The submenus drawn as disabled items because they were empty; the
    // menu is drawn again when one of them gains items.
    std::vector<std::weak_ptr<Menu>> emptySubmenus;
  };

  static void onWindowAdded(GtkApplication*, GtkWindow* window, gpointer self) noexcept;
  static gboolean onKeyPressed(GtkEventControllerKey* controller, guint keyval, guint keycode, GdkModifierType state,
                               gpointer self) noexcept;
  static void onActivate(GSimpleAction* action, GVariant*, gpointer self) noexcept;

  Drawn& draw(const std::shared_ptr<Menu>& menu);
  static bool stale(const Drawn& drawn, const Menu& menu);
  void fill(Drawn& drawn, Menu& menu);
  void dropActions(Drawn& drawn);
  void syncStates();
  void attach(GtkWindow* window);

  GtkApplication* application_;
  std::shared_ptr<Menu> mainMenu_;
  std::map<const Menu*, Drawn> drawn_;
  std::map<std::string, std::weak_ptr<MenuItem>, std::less<>> items_;
  gulong windowAdded_ = 0;
};

}  // namespace zorla
