#pragma once
// The two menu tables of the editor bundle. "commands.json" is an array of
// rows of strings; rows of exactly four (command id, title, menu name,
// shortcut label) are used. "menu-order.json" maps a menu name to its groups
// of command ids. A table of any other shape reads as empty, as a whole.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zorla::MenuTables {

inline constexpr std::string_view kCommandsFile = "commands.json";
inline constexpr std::string_view kOrderFile = "menu-order.json";
// The data-driven menus, in menu-bar order.
inline constexpr std::array<std::string_view, 11> kMenus = {"File", "Edit",   "View",    "Object",
                                                            "Text", "Arrange", "Vector",  "Page",
                                                            "Prototype", "Resources", "Help"};
// Neither table needs more; a larger file is not a menu table.
inline constexpr std::size_t kMaxTableBytes = 4 * 1024 * 1024;
// An array of arrays of strings is two levels deep.
inline constexpr std::size_t kMaxDepth = 4;
// The application menu has its own Preferences item.
inline constexpr std::string_view kSkippedId = "preferences";

struct CommandRow {
  std::string id;
  std::string title;
  std::string menu;
  std::string shortcut;
  bool operator==(const CommandRow&) const = default;
};

using Group = std::vector<std::string>;
using Order = std::map<std::string, std::vector<Group>, std::less<>>;

// The four-string rows of a commands table, in file order; every other row is
// left out. Text that is not an array of arrays of strings gives none.
std::vector<CommandRow> parseCommands(std::string_view text);
// A menu-order table; anything but an object of arrays of arrays of strings
// gives none.
Order parseOrder(std::string_view text);

// The same from files, read within kMaxTableBytes; a file that cannot be read
// gives none.
std::vector<CommandRow> readCommands(const std::filesystem::path& file);
Order readOrder(const std::filesystem::path& file);

// The data-driven items of one menu, as groups to be separated from each
// other: first the menu's groups from `order`, then one group of every row of
// the menu in file order. An id takes the menu's first row with that id; an id
// already placed by an earlier group, or without a row, is skipped, and a
// group left without rows is dropped.
std::vector<std::vector<CommandRow>> place(const std::vector<CommandRow>& rows, std::string_view menu,
                                           const Order& order);

}  // namespace zorla::MenuTables
