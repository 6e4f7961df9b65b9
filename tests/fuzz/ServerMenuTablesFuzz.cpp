// The editor bundle's menu tables: the commands table before the first NUL
// byte of the input, the menu-order table after it. Whatever they hold, the
// placement of rows into menus and the shortcut grammar keep their rules.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "main/menus/Accelerator.h"
#include "main/menus/MenuModel.h"
#include "main/menus/MenuTables.h"
#include "main/studio/Studio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorla;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto split = input.find('\0');
  std::string_view commands = input.substr(0, split);
  std::string_view order = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  auto rows = MenuTables::parseCommands(commands);
  auto groups = MenuTables::parseOrder(order);
  for (auto menu : MenuTables::kMenus) {
    std::set<std::string> earlier;
    for (const auto& group : MenuTables::place(rows, menu, groups)) {
      if (group.empty()) std::abort();
      for (const auto& row : group) {
        if (row.menu != menu || row.id == MenuTables::kSkippedId || earlier.contains(row.id)) std::abort();
      }
      for (const auto& row : group) earlier.insert(row.id);
    }
  }
  for (const auto& row : rows) {
    auto [key, mask] = StudioMenus::accelerator(row.shortcut);
    if ((mask & ~MenuModifier::kAll) != 0) std::abort();
    if (!key.empty() && !(mask & (MenuModifier::kCommand | MenuModifier::kControl))) std::abort();
    MenuItem item(row.title, "menuAction:", "");
    StudioMenus::shortcutLabel(item, row.shortcut);
    const auto& title = *item.attributedTitle;
    if (title.secondaryLocation + title.secondaryLength != title.length) std::abort();
    if (title.string != row.title + "\t" + row.shortcut) std::abort();
  }
  auto [key, mask] = StudioMenus::accelerator(commands);
  if (!key.empty() && !(mask & (MenuModifier::kCommand | MenuModifier::kControl))) std::abort();
  return 0;
}
