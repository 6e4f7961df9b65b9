#pragma once
// A Studio over fakes whose editor bundle folder holds the menu tables a test
// gives it, with fakes for the menus' ports and a real recent-projects list.
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "main/files/RecentProjectList.h"
#include "tests/fakes/FakeMenuPorts.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla::testing {

struct EditorFolder {
  TempFolder folder;
};

class MenuFixture : private EditorFolder, public StudioFixture {
 public:
  // nullopt leaves the file out.
  explicit MenuFixture(std::optional<std::string> commands = std::string("[]"),
                       std::optional<std::string> order = std::nullopt,
                       std::vector<std::string> args = {"zorla"})
      : StudioFixture(std::move(args), EditorFolder::folder.path()) {
    if (commands) folder.write("commands.json", *commands);
    if (order) folder.write("menu-order.json", *order);
    auto& services = studio->services();
    services.menuBar = &bar;
    services.recentProjects = &recentList;
    services.systemActions = &actions;
    services.nativeServices = &native;
  }

  // The editor bundle's own tables.
  static std::string bundleFile(const char* name) {
    std::ifstream in(std::filesystem::path(ZORLA_SOURCE_DIR) / "editor" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::shared_ptr<Menu> menu(std::string_view title) {
    for (const auto& item : studio->menus().mainMenu()->items()) {
      if (item->title == title) return item->submenu;
    }
    return nullptr;
  }
  // The first item of the top-level menu `title` whose command id or title is `key`.
  std::shared_ptr<MenuItem> item(std::string_view title, std::string_view key) {
    auto m = menu(title);
    if (!m) return nullptr;
    for (const auto& i : m->items()) {
      if ((i->commandId() && *i->commandId() == key) || i->title == key) return i;
    }
    return nullptr;
  }
  // One line per item: "---" for a separator, "Title >" for a submenu
  // holder, else "Title [id]" with the command id when there is one.
  static std::vector<std::string> describe(const Menu& menu) {
    std::vector<std::string> lines;
    for (const auto& i : menu.items()) {
      if (i->isSeparator) {
        lines.push_back("---");
      } else if (i->submenu) {
        lines.push_back(i->title + " >");
      } else {
        lines.push_back(i->title + (i->commandId() ? " [" + *i->commandId() + "]" : std::string()));
      }
    }
    return lines;
  }

  FakeMenuBarPort bar;
  RecentProjectList recentList{defaults, nullptr};
  FakeSystemActions actions{queue};
  FakeNativeServices native;
};

}  // namespace zorla::testing
