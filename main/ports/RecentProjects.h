#pragma once
// The recent projects as the menus list them: the application's own list,
// most recent first. Clearing it leaves other programs' recent files alone.
#include <filesystem>
#include <vector>

namespace zorla {

class RecentProjects {
 public:
  virtual ~RecentProjects() = default;
  virtual std::vector<std::filesystem::path> documents() const = 0;
  virtual void clear() = 0;
};

}  // namespace zorla
