#pragma once
// What the editor page reports about its document, and the menu flags nested
// in it. Both arrive over the bridge and are validated whole: a report that
// breaks a rule is refused, a menu state that breaks one is dropped.
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "main/ports/Appearance.h"
#include "projectmodel/Json.h"

namespace zorla {

// The command ids whose menu items carry a check mark; the only ids the page
// may report as checked. "live-context-blocked" is never a menu item: the page
// checks it when its preference forbids sharing live context.
const std::set<std::string, std::less<>>& checkableCommands();

struct MenuState {
  static constexpr std::size_t kMaxChecked = 16;

  bool undo = false;
  bool redo = false;
  bool selection = false;
  bool editing = false;
  // A modal dialog of the page is up; absent in a report means none.
  bool dialog = false;
  std::set<std::string> checked;

  // nullptr or any invalid value gives nullopt.
  static std::optional<MenuState> from(const json::Value* value);

  bool operator==(const MenuState&) const = default;
};

struct DocumentState {
  static constexpr std::size_t kMaxIdBytes = 512;
  static constexpr std::size_t kMaxNameBytes = 4096;

  std::string id;
  std::string name;
  std::int64_t revision = 0;
  bool dirty = false;
  std::optional<MenuState> menu;
  bool placeholder = false;
  // The appearance the page was given ("system", "light", "dark"); none when
  // absent or anything else.
  std::optional<Appearance::Mode> appearance;

  static std::optional<DocumentState> from(const json::Value& value);

  bool operator==(const DocumentState&) const = default;
};

}  // namespace zorla
