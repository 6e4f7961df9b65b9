#pragma once
// Our own menus: the truth about every menu of the application. An item keeps
// what a desktop menu item keeps (title, represented object, key equivalent,
// modifier mask, target, action, check state, enabled state and attributed
// title); the desktop layer only draws menus and reports choices and keys.
// Main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "main/ports/VersionStore.h"

namespace zorla {

// Modifier flags of key equivalents, with the values the menu tables and the
// self-tests use. On the desktop Command is Control, Option is Alt, Shift is
// Shift and Control is Super.
namespace MenuModifier {
inline constexpr std::uint32_t kShift = 0x20000;
inline constexpr std::uint32_t kControl = 0x40000;
inline constexpr std::uint32_t kOption = 0x80000;
inline constexpr std::uint32_t kCommand = 0x100000;
inline constexpr std::uint32_t kAll = kShift | kControl | kOption | kCommand;
}  // namespace MenuModifier

// Key-equivalent characters of keys that type no character: the arrows are
// private-use code points, the others control characters.
namespace MenuKey {
inline constexpr std::string_view kUpArrow = "\xEF\x9C\x80";     // U+F700
inline constexpr std::string_view kDownArrow = "\xEF\x9C\x81";   // U+F701
inline constexpr std::string_view kLeftArrow = "\xEF\x9C\x82";   // U+F702
inline constexpr std::string_view kRightArrow = "\xEF\x9C\x83";  // U+F703
inline constexpr std::string_view kReturn = "\r";
inline constexpr std::string_view kBackspace = "\b";
inline constexpr std::string_view kTab = "\t";
}  // namespace MenuKey

class Menu;
struct MenuItem;

// Receives the actions of items that name it as their target, and of
// target-less items when it is a menu's responder chain.
class MenuResponder {
 public:
  // Whether `item` is enabled now; may set its check state.
  virtual bool validateMenuItem(MenuItem& item) = 0;
  // Runs `item`'s action (item.action) with the item as its sender.
  virtual void performMenuAction(const MenuItem& item) = 0;

 protected:
  ~MenuResponder() = default;
};

// Refills a menu just before it is shown or validated.
class MenuDelegate {
 public:
  virtual void menuNeedsUpdate(Menu& menu) = 0;

 protected:
  ~MenuDelegate() = default;
};

// A title drawn with more than one style: the whole text in the menu font
// with one right-aligned tab stop, and one range in the secondary (grey)
// label colour. Offsets and lengths count UTF-16 code units.
struct AttributedTitle {
  std::string string;
  std::size_t length = 0;
  double tabStop = 0;
  std::size_t secondaryLocation = 0;
  std::size_t secondaryLength = 0;

  bool operator==(const AttributedTitle&) const = default;
};

// What an item stands for: a command id (text), a file, an object of the
// application held weakly (a window of the window list), or a kept version
// of a saved file.
using RepresentedObject =
    std::variant<std::monostate, std::string, std::filesystem::path, std::weak_ptr<void>, FileVersion>;

struct MenuItem {
  MenuItem(std::string title, std::string action, std::string keyEquivalent);
  static std::shared_ptr<MenuItem> separator();

  // The command id when the represented object is a text, else nullptr.
  const std::string* commandId() const { return std::get_if<std::string>(&representedObject); }
  const std::filesystem::path* representedFile() const {
    return std::get_if<std::filesystem::path>(&representedObject);
  }
  const FileVersion* representedVersion() const { return std::get_if<FileVersion>(&representedObject); }
  // The menu that holds the item, if any.
  std::shared_ptr<Menu> menu() const { return menu_.lock(); }

  // Identity for the desktop layer; never reused within a process.
  const std::uint64_t serial;
  bool isSeparator = false;
  std::string title;
  std::optional<AttributedTitle> attributedTitle;
  RepresentedObject representedObject;
  std::string keyEquivalent;
  std::uint32_t modifierMask = MenuModifier::kCommand;
  // nullptr: the action travels the holding menu's responder chain.
  MenuResponder* target = nullptr;
  // The action's selector name ("menuAction:"); empty: none.
  std::string action;
  // 0 off, 1 on.
  int state = 0;
  bool enabled = true;
  // Drawn with a check mark slot: the desktop has to know before the first
  // state arrives.
  bool checkable = false;
  std::shared_ptr<Menu> submenu;

 private:
  friend class Menu;
  std::weak_ptr<Menu> menu_;
};

class Menu : public std::enable_shared_from_this<Menu> {
 public:
  static std::shared_ptr<Menu> make(std::string title);

  const std::string& title() const { return title_; }
  const std::vector<std::shared_ptr<MenuItem>>& items() const { return items_; }
  std::size_t numberOfItems() const { return items_.size(); }
  std::optional<std::size_t> indexOf(const MenuItem& item) const;
  // The menu whose item holds this one as its submenu.
  std::shared_ptr<Menu> supermenu() const { return supermenu_.lock(); }

  // Adds (or inserts) an item; an item already in another menu is moved.
  std::shared_ptr<MenuItem> addItem(std::shared_ptr<MenuItem> item);
  std::shared_ptr<MenuItem> addItem(std::string title, std::string action, std::string keyEquivalent);
  void addSeparator();
  void insertItem(std::shared_ptr<MenuItem> item, std::size_t index);
  void removeItem(const MenuItem& item);
  void removeAllItems();
  // Hangs `submenu` under `item` of this menu.
  void setSubmenu(std::shared_ptr<Menu> submenu, MenuItem& item);

  MenuDelegate* delegate() const { return delegate_; }
  void setDelegate(MenuDelegate* delegate) { delegate_ = delegate; }
  // Where target-less items' actions go: this menu's own, else its supermenu's.
  MenuResponder* responderChain() const;
  void setResponderChain(MenuResponder* chain) { chain_ = chain; }

  // As before the menu is shown: the delegate's menuNeedsUpdate, then the
  // enabled state (and the check state the validator sets) of every item.
  void update();
  // The enabled states of this menu's items and of every submenu's, without
  // asking delegates: for a validation pass that keeps dynamic menus current
  // by itself.
  void validateTree();
  // Sends the item's action to its target, or along the responder chain, as
  // a person's choice would. Nothing happens without an action.
  void performActionForItemAt(std::size_t index);
  // A person chose `item` of this menu: it is validated and, when enabled,
  // performed. False when it is disabled or not in this menu.
  bool chooseItem(MenuItem& item);
  // Key-equivalent handling: the first item, in menu order and depth first
  // through submenus, whose key equivalent and whole modifier mask equal the
  // key's is validated and, when enabled, performed. True when an item
  // matched, also a disabled one, whose shortcut then does nothing.
  bool performKeyEquivalent(std::string_view characters, std::uint32_t modifiers);

  // Changes whenever items are added, removed or retitled (see changed()).
  std::uint64_t revision() const { return revision_; }
  // For code that edits an item's title in place.
  void changed() { ++revision_; }

 private:
  explicit Menu(std::string title) : title_(std::move(title)) {}
  void validate(MenuItem& item);
  void validateItems();
  std::shared_ptr<MenuItem> findKeyEquivalent(std::string_view characters, std::uint32_t modifiers);
  void adopt(MenuItem& item);

  std::string title_;
  std::vector<std::shared_ptr<MenuItem>> items_;
  std::weak_ptr<Menu> supermenu_;
  MenuDelegate* delegate_ = nullptr;
  MenuResponder* chain_ = nullptr;
  std::uint64_t revision_ = 0;
};

}  // namespace zorla
