#pragma once
// What a document window gives its deliveries and its drops (main/delivery/,
// main/drops/): its page, ports and state, and the application's printing,
// share picker, panels and alerts.
#include "main/delivery/DeliveryHost.h"
#include "main/drops/DropsHost.h"

namespace zorla {

class DocumentWindow;

class WindowTransfers final : public DeliveryHost, public DropsHost {
 public:
  explicit WindowTransfers(DocumentWindow& window) : window_(window) {}
  WindowTransfers(const WindowTransfers&) = delete;
  WindowTransfers& operator=(const WindowTransfers&) = delete;

  std::weak_ptr<void> lifetime() override;
  bool ready() const override;
  bool isClosed() const override;
  WebPort& web() override;
  WindowPort& window() override;
  std::string documentName() const override;
  void showError(std::string_view title, const Error& error) override;
  void menuInputsChanged() override;
  Printing* printing() override;
  SharePicker* sharing() override;
  Sheets& sheets() override;
  bool offerSharedFile(const std::filesystem::path& file) override;
  SelfTestHooks& selfTest() override;
  Panels& panels() override;
  MainQueue& queue() override;
  bool openProject(const std::filesystem::path& file) override;

 private:
  DocumentWindow& window_;
};

}  // namespace zorla
