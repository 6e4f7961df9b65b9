/*
 * Keeps a tree of menus whose items point back weakly to their menu, and submenus to the menu
 * above. Those links let an item find the nearest responder chain when it has no target. Choosing
 * an item, by hand or by key, validates it first and then performs its action. Changes to a menu's
 * items raise its revision.
 */
#include "main/menus/MenuModel.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace zorla {

namespace {
std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}
}  // namespace

MenuItem::MenuItem(std::string title_, std::string action_, std::string keyEquivalent_)
    : serial(nextSerial()),
      title(std::move(title_)),
      keyEquivalent(std::move(keyEquivalent_)),
      action(std::move(action_)) {}

std::shared_ptr<MenuItem> MenuItem::separator() {
  auto item = std::make_shared<MenuItem>("", "", "");
  item->isSeparator = true;
  // A separator is never chosen.
  item->enabled = false;
  item->modifierMask = 0;
  return item;
}

std::shared_ptr<Menu> Menu::make(std::string title) { return std::shared_ptr<Menu>(new Menu(std::move(title))); }

// Compares addresses, so an equal-looking item elsewhere is not found.
std::optional<std::size_t> Menu::indexOf(const MenuItem& item) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == &item) return i;
  }
  return std::nullopt;
}

// Takes the item out of its former menu, so it never stands in two. The caller must hold a
// shared_ptr to it, since that removal may drop the last other reference.
void Menu::adopt(MenuItem& item) {
  if (auto old = item.menu_.lock()) {
    if (old.get() != this) old->removeItem(item);
  }
  item.menu_ = weak_from_this();
  if (item.submenu) item.submenu->supermenu_ = weak_from_this();
}

std::shared_ptr<MenuItem> Menu::addItem(std::shared_ptr<MenuItem> item) {
  insertItem(item, items_.size());
  return item;
}

std::shared_ptr<MenuItem> Menu::addItem(std::string title, std::string action, std::string keyEquivalent) {
  return addItem(std::make_shared<MenuItem>(std::move(title), std::move(action), std::move(keyEquivalent)));
}

void Menu::addSeparator() { addItem(MenuItem::separator()); }

void Menu::insertItem(std::shared_ptr<MenuItem> item, std::size_t index) {
  adopt(*item);
  // An index past the end appends: with 3 items, index 9 becomes 3.
  index = std::min(index, items_.size());
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  ++revision_;
}

void Menu::removeItem(const MenuItem& item) {
  auto found = std::find_if(items_.begin(), items_.end(), [&](const auto& i) { return i.get() == &item; });
  if (found == items_.end()) return;
  (*found)->menu_.reset();
  // This may destroy `item`, so it must not be used afterwards.
  items_.erase(found);
  ++revision_;
}

void Menu::removeAllItems() {
  for (auto& item : items_) item->menu_.reset();
  items_.clear();
  ++revision_;
}

// A null submenu makes the item a plain one again, enabled by its action.
void Menu::setSubmenu(std::shared_ptr<Menu> submenu, MenuItem& item) {
  if (submenu) submenu->supermenu_ = weak_from_this();
  item.submenu = std::move(submenu);
  ++revision_;
}

// The menu's own chain wins; otherwise the search climbs, and a root without one gives null.
MenuResponder* Menu::responderChain() const {
  if (chain_) return chain_;
  auto super = supermenu_.lock();
  return super ? super->responderChain() : nullptr;
}

// Items enable themselves the way a desktop menu with automatic enabling
// does: a submenu holder is enabled, an item without an action is not, and
// every other item asks its target, or the responder chain when it has none.
void Menu::validate(MenuItem& item) {
  if (item.isSeparator) return;
  if (item.submenu) {
    item.enabled = true;
    return;
  }
  if (item.action.empty()) {
    item.enabled = false;
    return;
  }
  MenuResponder* validator = item.target ? item.target : responderChain();
  // With neither target nor chain nobody could perform the action, so the item is disabled.
  item.enabled = validator ? validator->validateMenuItem(item) : false;
}

void Menu::validateItems() {
  // The validator may change the menu; walk a copy.
  auto items = items_;
  for (auto& item : items) validate(*item);
}

void Menu::update() {
  // The delegate goes first because it may rebuild the items that are then validated.
  if (delegate_) delegate_->menuNeedsUpdate(*this);
  validateItems();
}

void Menu::validateTree() {
  validateItems();
  // Copied after validation, so submenus added or removed by a validator are taken into account.
  auto items = items_;
  for (auto& item : items) {
    if (item->submenu) item->submenu->validateTree();
  }
}

void Menu::performActionForItemAt(std::size_t index) {
  if (index >= items_.size()) return;
  // The action may rebuild this menu; the item lives until it has run.
  auto item = items_[index];
  if (item->isSeparator || item->action.empty()) return;
  // The same choice of receiver as in validate, so the one asked about the item is the one that
  // performs it.
  MenuResponder* receiver = item->target ? item->target : responderChain();
  if (receiver) receiver->performMenuAction(*item);
}

// Searches depth first in menu order, and the first match wins. A submenu holder's own key is
// ignored. `modifiers` must already be reduced to kAll, as performKeyEquivalent does, or no item
// can match.
std::shared_ptr<MenuItem> Menu::findKeyEquivalent(std::string_view characters, std::uint32_t modifiers) {
  for (const auto& item : items_) {
    if (item->submenu) {
      if (auto found = item->submenu->findKeyEquivalent(characters, modifiers)) return found;
      continue;
    }
    if (item->isSeparator || item->keyEquivalent.empty()) continue;
    if (item->keyEquivalent == characters && (item->modifierMask & MenuModifier::kAll) == modifiers) return item;
  }
  return nullptr;
}

bool Menu::chooseItem(MenuItem& item) {
  auto index = indexOf(item);
  if (!index) return false;
  // Validated at the moment of choosing, since `enabled` may be out of date if the menu was never
  // opened.
  validate(item);
  if (!item.enabled) return false;
  performActionForItemAt(*index);
  return true;
}

bool Menu::performKeyEquivalent(std::string_view characters, std::uint32_t modifiers) {
  if (characters.empty()) return false;
  auto item = findKeyEquivalent(characters, modifiers & MenuModifier::kAll);
  if (!item) return false;
  // The item may sit in a submenu, so its own menu must do the choosing; this one would not find
  // it.
  if (auto holder = item->menu()) holder->chooseItem(*item);
  // True means a matching item exists, even if it was disabled and nothing ran.
  return true;
}

}  // namespace zorla
