#pragma once
// Stands in for a self-test run in tests of the product: what the product
// reports to a run is recorded, and an answer set here replaces a person's.
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "main/ports/SelfTestHooks.h"

namespace zorla::testing {

class FakeSelfTestHooks final : public SelfTestHooks {
 public:
  std::optional<std::vector<std::filesystem::path>> recentProjects() const override { return projects; }
  std::optional<std::vector<std::filesystem::path>> fileChooserOpened() override {
    ++choosersOpened;
    return std::nullopt;
  }
  void shareServicesOffered(int count) override { sharesOffered = count; }
  void quitEnded(bool quit) override {
    if (onQuit) onQuit(quit);
  }

  std::optional<std::vector<std::filesystem::path>> projects;
  int choosersOpened = 0;
  std::optional<int> sharesOffered;
  std::function<void(bool)> onQuit;
};

}  // namespace zorla::testing
