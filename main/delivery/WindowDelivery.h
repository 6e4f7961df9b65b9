#pragma once
// Printing and sharing the page's exports of one document window: the page
// makes the PDF, PNG or project, the delivery checks the reply, then prints
// it or writes it into a private folder and offers it in the share picker.
// Owned by its DocumentWindow; main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/delivery/DeliveryHost.h"
#include "main/delivery/DeliveryReply.h"
#include "main/ports/Printing.h"
#include "main/ports/SharePicker.h"

namespace zorla {

class WindowDelivery {
 public:
  explicit WindowDelivery(DeliveryHost& host) : host_(host) {}
  WindowDelivery(const WindowDelivery&) = delete;
  WindowDelivery& operator=(const WindowDelivery&) = delete;

  // Export delivery. deliver asks the page for the export of `kind` and
  // calls `completion` only with a checked reply, while the window is open;
  // it drops the request while the page is not ready or another delivery is
  // outstanding, and shows every failure itself.
  using DeliveryCompletion = std::function<void(DeliveredExport)>;
  void deliver(std::string_view kind, DeliveryCompletion completion);
  // Prints the page's PDF: into a PDF file at `destination` without any
  // dialog, else through the print dialog attached to the window.
  // `completion` learns the page count once the file is written or the
  // dialog is up.
  void printDocument(std::optional<std::filesystem::path> destination, std::function<void(int)> completion);
  // Writes the export of `kind` into a new private folder, tells
  // `completion` where, and when `present` shows the share picker for it.
  void shareDocument(std::string_view kind = "share", bool present = true,
                     std::function<void(const std::filesystem::path&)> completion = {});
  // The share picker while it is up (until dismissed without a choice, the
  // next share or the window's close).
  SharePopup* sharePicker() const { return sharePicker_.get(); }
  // The picker's delegate: sees what it proposes before it shows (and
  // counts it for the self-tests), then learns the choice, none when dismissed.
  std::vector<ShareService> sharingServicesForItems(std::vector<ShareService> proposed);
  void didChooseSharingService(const std::optional<ShareService>& service);

  bool delivering() const { return delivering_; }
  // Menu validation reads it: a change queues a validation pass.
  void setDelivering(bool value);
  const std::optional<std::filesystem::path>& shareDirectory() const { return shareDirectory_; }
  void setShareDirectory(std::optional<std::filesystem::path> dir) { shareDirectory_ = std::move(dir); }

  // What a closing window leaves of its deliveries: no picker, no print
  // dialog, no share folder of its own (one the clipboard offers is the
  // Studio's until the clipboard changes hands).
  void endDeliveries();

 private:
  void printDelivered(const std::string& bytes, const std::optional<std::filesystem::path>& destination,
                      const std::function<void(int)>& completion);
  void shareDelivered(const DeliveredExport& delivered, bool present,
                      const std::function<void(const std::filesystem::path&)>& completion);
  void presentSharePicker(const std::filesystem::path& file);
  void printPanelEnded(const PrintPanel* panel);

  DeliveryHost& host_;
  bool delivering_ = false;
  std::optional<std::filesystem::path> shareDirectory_;
  std::unique_ptr<SharePopup> sharePicker_;
  std::unique_ptr<PrintPanel> printPanel_;
};

}  // namespace zorla
