#pragma once
// File > Revert To: the saved file, the version browser and the active
// window's newest versions, rebuilt whenever what it would list changes.
// Owned by the application; main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "main/menus/MenuModel.h"

namespace zorla {

class VersionStore;
class WindowVersions;

// What the menu needs from the application that owns it.
class RevertMenuHost {
 public:
  virtual ~RevertMenuHost() = default;
  // The active window's versions; the pointer keeps its window alive. None
  // without a window.
  virtual std::shared_ptr<WindowVersions> activeVersions() const = 0;
  // Appends a command item as every menu of the application does.
  virtual std::shared_ptr<MenuItem> addCommand(Menu& menu, std::string title, std::string command) = 0;
  // Where version items send their action, "restoreVersion:".
  virtual MenuResponder& versionItemTarget() = 0;
  virtual VersionStore& versionStore() const = 0;
};

class RevertMenu {
 public:
  explicit RevertMenu(RevertMenuHost& host) : host_(host) {}
  RevertMenu(const RevertMenu&) = delete;
  RevertMenu& operator=(const RevertMenu&) = delete;

  // Refills Revert To: the saved file, the browser, and the active window's
  // 20 newest versions.
  static constexpr std::size_t kVersionItems = 20;
  void versionItems(Menu& menu);
  // A version item's action: restores its version into the active window.
  void restoreVersion(const MenuItem& sender);

  // Whose versions Revert To lists: the window, its file and the store's
  // generation of that file when it was filled.
  struct VersionsShown {
    const void* window = nullptr;
    std::optional<std::filesystem::path> file;
    std::uint64_t generation = 0;
    bool operator==(const VersionsShown&) const = default;
  };
  // What Revert To would list now.
  VersionsShown versionsToShow() const;
  // What it listed when last filled; none before.
  const std::optional<VersionsShown>& versionsShown() const { return versionsShown_; }

 private:
  RevertMenuHost& host_;
  std::optional<VersionsShown> versionsShown_;
};

}  // namespace zorla
