#pragma once
// Installed fonts through fontconfig: families and faces of the current
// configuration, fonts added for this process only (fontconfig's application
// fonts), and GIO monitors on every folder fontconfig scans and on the user
// font folder, so that a folder change rebuilds the configuration.
#include <gio/gio.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/ports/FontRegistry.h"
#include "platform/GRef.h"

namespace zorla {

class FontconfigRegistry final : public FontRegistry {
 public:
  FontconfigRegistry() = default;
  ~FontconfigRegistry() override;
  FontconfigRegistry(const FontconfigRegistry&) = delete;
  FontconfigRegistry& operator=(const FontconfigRegistry&) = delete;

  std::vector<std::string> families() override;
  std::vector<FontMember> members(std::string_view family) override;
  Result<void> registerProcessFont(const std::filesystem::path& file) override;
  Result<void> unregisterProcessFont(const std::filesystem::path& file) override;
  void observe(std::function<void()> changed) override;
  void settle() override;
  // $XDG_DATA_HOME/fonts, which fontconfig scans as the user's own fonts.
  std::filesystem::path userFolder() const override;

  // Loads the configuration and every font folder afresh, keeping this
  // process's own fonts, and tells the toolkit's font map.
  void rebuild();
  // The folders whose changes are reported.
  std::vector<std::filesystem::path> watchedFolders() const;

 private:
  struct Watch {
    FontconfigRegistry* owner;
    std::filesystem::path folder;
    // Only events about this child count ("" = any), for the user font
    // folder's parent.
    std::string child;
    bool existed;
    GRef<GFileMonitor> monitor;
  };
  static void onFolderEvent(GFileMonitor* monitor, GFile* file, GFile* other, GFileMonitorEvent event,
                            gpointer data);
  void watchFolders();
  void watch(const std::filesystem::path& folder, std::string child);
  void folderChanged();
  // The current configuration changed in place.
  void processFontsChanged();

  std::vector<std::filesystem::path> processFonts_;
  std::function<void()> changed_;
  std::vector<std::unique_ptr<Watch>> watches_;
  bool stale_ = false;
};

}  // namespace zorla
