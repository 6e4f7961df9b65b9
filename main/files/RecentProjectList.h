#pragma once
// The application's own list of recent projects, kept in the user defaults
// and also handed to the desktop's recent-files list. Noting a file moves it
// to the front; the list keeps the kMaxEntries most recent.
#include <cstddef>
#include <filesystem>
#include <string_view>
#include <vector>

#include "main/ports/Defaults.h"
#include "main/ports/RecentDocuments.h"
#include "main/ports/RecentProjects.h"

namespace zorla {

class RecentProjectList final : public RecentDocuments, public RecentProjects {
 public:
  static constexpr std::string_view kKey = "ZorlaRecentProjects";
  static constexpr std::size_t kMaxEntries = 20;

  // `desktop` also receives every note (nullptr: none).
  RecentProjectList(Defaults& store, RecentDocuments* desktop) : store_(store), desktop_(desktop) {}

  void note(const std::filesystem::path& file) override;
  // The stored list: absolute paths as texts, each once, at most kMaxEntries;
  // anything else stored under the key is passed over.
  std::vector<std::filesystem::path> documents() const override;
  void clear() override;

 private:
  void store(const std::vector<std::filesystem::path>& files);

  Defaults& store_;
  RecentDocuments* desktop_;
};

}  // namespace zorla
