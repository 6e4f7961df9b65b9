#pragma once
// The small desktop services of the application on Linux: the process host
// and the recent-documents list (GtkRecentManager).
#include <gtk/gtk.h>

#include "main/ports/AppHost.h"
#include "main/ports/RecentDocuments.h"

namespace zorla {

class ProcessHost final : public AppHost {
 public:
  void exit(int status) override;
  void writeError(std::string_view text) override;
  void writeOutput(std::string_view text) override;
  // Presenting a window already asks the window manager for the focus.
  void activate() override {}
  void openInBrowser(std::string_view url) override;
  // org.freedesktop.Application.Open on the default application's own bus
  // name and object path.
  void openThroughBus(std::string_view uri, std::function<void(std::optional<std::string>)> done) override;
  std::optional<std::filesystem::path> runtimeFolder() const override;
};

class GtkRecentDocuments final : public RecentDocuments {
 public:
  void note(const std::filesystem::path& file) override;
};

}  // namespace zorla
