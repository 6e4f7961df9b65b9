#pragma once
// The share picker on GTK: GIO's applications for the file's content type,
// listed in a popover that points into the document window's page.
#include "main/ports/MainQueue.h"
#include "main/ports/SharePicker.h"

namespace zorla {

class GtkSharePicker final : public SharePicker {
 public:
  // This application's own desktop entry, left out of the list.
  static constexpr const char* kOwnDesktopId = "com.dravenholt.Zorla.desktop";

  explicit GtkSharePicker(MainQueue& queue) : queue_(queue) {}
  std::vector<ShareService> applications(const std::filesystem::path& file) override;
  std::unique_ptr<SharePopup> show(WindowPort& window, std::vector<ShareService> services,
                                   std::function<void(std::optional<std::size_t>)> chosen) override;
  void open(const ShareService& service, const std::filesystem::path& file,
            std::function<void(std::optional<Error>)> done) override;

 private:
  MainQueue& queue_;
};

}  // namespace zorla
