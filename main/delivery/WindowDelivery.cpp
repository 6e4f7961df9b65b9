/*
 * Asks the page for an export and, once the reply passes its check, hands the bytes to a print job
 * or a new share folder. delivering_ lets one request out at a time. Callbacks that arrive later
 * lock the host's lifetime before touching this object; an end, a response or a choice is also
 * compared with the panel or popup held now, so one from a replaced dialog changes nothing.
 * shareDirectory_ names the folder still to be removed here, by the next share or by
 * endDeliveries, unless a copy to the clipboard has cleared it.
 */
#include "main/delivery/WindowDelivery.h"

#include <string>
#include <utility>

#include "main/delivery/PrintSequence.h"
#include "main/delivery/ShareFolder.h"
#include "main/delivery/SharedFileCopy.h"
#include "main/files/ProjectEnvelope.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/Sheets.h"
#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"

namespace zorla {

namespace {

// The text is constant; `kind` travels beside it as a named argument and is never spliced into the
// script.
constexpr std::string_view kDeliveryCall = "return await window.__studioNative('delivery',kind);";

Error invalidPrintDocument() { return Error::own("The print document is invalid.", 2); }
Error printJobUnavailable() { return Error::own("The system could not prepare this print job.", 3); }

}  // namespace

void WindowDelivery::deliver(std::string_view kind, DeliveryCompletion completion) {
  if (!host_.ready() || delivering_ || host_.isClosed()) return;
  setDelivering(true);
  // The callback outlives this call, so it owns a string copy of `kind`, whose view may be gone by
  // then, and holds the window only weakly.
  host_.web().callAsync(kDeliveryCall, json::Object{{"kind", kind}},
                        [this, alive = host_.lifetime(), kind = std::string(kind),
                         completion = std::move(completion)](PageResult result) {
                          auto window = alive.lock();
                          if (!window || host_.isClosed()) return;
                          // Cleared before the reply is looked at, so a failed export does not
                          // block the next one and `completion` may itself start a delivery.
                          setDelivering(false);
                          if (!result) {
                            host_.showError(kind == "print" ? "Unable to prepare the document for printing"
                                                            : "Unable to prepare the document for sharing",
                                            result.error());
                            return;
                          }
                          auto delivered = DeliveryReply::check(result.value());
                          if (!delivered) {
                            host_.showError("Unable to prepare the document", delivered.error());
                            return;
                          }
                          completion(std::move(delivered.value()));
                        });
}

void WindowDelivery::setDelivering(bool value) {
  // Stored before the host is told, so a validation that follows reads the new value.
  delivering_ = value;
  host_.menuInputsChanged();
}

void WindowDelivery::printDocument(std::optional<std::filesystem::path> destination,
                                   std::function<void(int)> completion) {
  // deliver calls back only while this window is open.
  deliver("print", [this, destination = std::move(destination),
                    completion = std::move(completion)](DeliveredExport delivered) {
    printDelivered(delivered.bytes, destination, completion);
  });
}

void WindowDelivery::printDelivered(const std::string& bytes, const std::optional<std::filesystem::path>& destination,
                                    const std::function<void(int)>& completion) {
  Printing* printing = host_.printing();
  if (!printing) return host_.showError("Unable to print", printJobUnavailable());
  auto document = printing->open(bytes);
  // A document that opens but has no page is refused too, so `pages` is at least 1 below.
  if (!document || document->pageCount() < 1) return host_.showError("Unable to print", invalidPrintDocument());
  const int pages = document->pageCount();
  std::string title = host_.documentName();
  if (destination) {
    if (!document->saveAs(*destination, title)) return host_.showError("Unable to print", printJobUnavailable());
  } else {
    std::weak_ptr<void> alive = host_.lifetime();
    // The panel is known only once shown; the end callback runs later, so it
    // finds it recorded.
    auto shown = std::make_shared<const PrintPanel*>(nullptr);
    PrintDocument::DialogRequest request;
    // Must come before the next line, which moves `title` away.
    request.outputName = printFileBaseName(title);
    request.title = std::move(title);
    request.ended = [this, alive, shown] {
      if (auto window = alive.lock()) printPanelEnded(*shown);
    };
    request.failed = [this, alive](Error error) {
      auto window = alive.lock();
      if (window && !host_.isClosed()) host_.showError("Unable to print", error);
    };
    auto panel = document->showDialog(host_.window(), std::move(request));
    // The earlier panel is replaced only further down, so a dialog that cannot be shown leaves it
    // as it was.
    if (!panel) return host_.showError("Unable to print", printJobUnavailable());
    // A dialog still up from an earlier print gives way to the new one.
    if (printPanel_) {
      host_.sheets().detachSheet(host_.window());
      printPanel_.reset();
    }
    printPanel_ = std::move(panel.value());
    *shown = printPanel_.get();
    // Attached only after the panel and its pointer are recorded, since a response is passed on
    // only when the two match.
    host_.sheets().attachSheet(host_.window(), printPanel_->sheet(), [this, alive, shown](int response) {
      auto window = alive.lock();
      if (window && printPanel_ && printPanel_.get() == *shown) printPanel_->end(response);
    });
  }
  // The count is the document's, whatever range is later chosen in the dialog: a 5-page document
  // reports 5. Failures above return without calling it.
  if (completion) completion(pages);
}

void WindowDelivery::printPanelEnded(const PrintPanel* panel) {
  if (!printPanel_ || printPanel_.get() != panel) return;
  // Emptied first, so a response arriving during the detach finds no panel to pass it to.
  printPanel_.reset();
  host_.sheets().detachSheet(host_.window());
}

void WindowDelivery::shareDocument(std::string_view kind, bool present,
                                   std::function<void(const std::filesystem::path&)> completion) {
  deliver(kind, [this, present, completion = std::move(completion)](DeliveredExport delivered) {
    shareDelivered(delivered, present, completion);
  });
}

void WindowDelivery::shareDelivered(const DeliveredExport& delivered, bool present,
                                    const std::function<void(const std::filesystem::path&)>& completion) {
  const std::string fileName = DeliveryReply::shareFileName(delivered.name, delivered.mime);
  // Any name without these two endings is taken for a project, whose bytes must pass the check
  // before anything is written. A refusal here leaves the last share's folder in place.
  if (!fileName.ends_with(".png") && !fileName.ends_with(".pdf")) {
    auto project = ProjectEnvelope::check(delivered.bytes);
    if (!project) return host_.showError("Unable to share", project.error());
  }
  // The last share's folder goes first; one that cannot be removed is left
  // behind, but no longer named here.
  if (shareDirectory_) {
    ShareFolder::remove(*shareDirectory_);
    shareDirectory_.reset();
  }
  std::error_code ec;
  std::filesystem::path root = std::filesystem::temp_directory_path(ec);
  if (ec) return host_.showError("Unable to share", Error::posix(ec.value()));
  auto file = ShareFolder::write(root, fileName, delivered.bytes);
  if (!file) return host_.showError("Unable to share", file.error());
  // The file lies directly in its new folder, so the parent is what has to be removed later, not
  // the temporary root.
  shareDirectory_ = file.value().parent_path();
  if (completion) completion(file.value());
  // `completion` has already run and may have closed the window, hence the second look.
  if (present && !host_.isClosed()) presentSharePicker(file.value());
}

void WindowDelivery::presentSharePicker(const std::filesystem::path& file) {
  SharePicker* picker = host_.sharing();
  if (!picker) {
    return host_.showError("Unable to share", Error::own("No share picker is available.", 1));
  }
  std::vector<ShareService> proposed = picker->applications(file);
  // Our own Copy keeps the list from ever being empty.
  proposed.push_back(ShareService{std::string(SharedFileCopy::kServiceId), std::string(SharedFileCopy::kTitle)});
  std::vector<ShareService> services = sharingServicesForItems(std::move(proposed));
  std::weak_ptr<void> alive = host_.lifetime();
  auto shown = std::make_shared<const SharePopup*>(nullptr);
  // `services` is captured by value, so the index that comes back refers to the very list that was
  // shown.
  auto popup = picker->show(host_.window(), services, [this, alive, shown, services, file](std::optional<std::size_t> index) {
    auto self = alive.lock();
    // A picker replaced by a later share no longer speaks for the window.
    if (!self || host_.isClosed() || sharePicker_.get() != *shown) return;
    // With two applications and Copy, 0 to 2 are choices and 2 is Copy; no index, or 3 and up,
    // counts as a dismissal.
    if (!index || *index >= services.size()) return didChooseSharingService(std::nullopt);
    const ShareService& service = services[*index];
    didChooseSharingService(service);
    if (service.id == SharedFileCopy::kServiceId) {
      // When the clipboard refuses, shareDirectory_ keeps the folder, so the next share or the
      // window's close still removes it.
      if (!host_.offerSharedFile(file)) {
        host_.showError("Unable to share", Error::own("The clipboard refused the file.", 1));
        return;
      }
      // The clipboard keeps the folder now: neither closing the window nor
      // its next share may take the file from under a paste.
      if (shareDirectory_ == file.parent_path()) shareDirectory_.reset();
      return;
    }
    // The choice can come long after the popup was shown, so the host is asked again instead of
    // keeping the earlier raw pointer.
    SharePicker* opener = host_.sharing();
    if (!opener) return;
    opener->open(service, file, [this, alive](std::optional<Error> error) {
      auto window = alive.lock();
      if (window && error) host_.showError("Unable to share", *error);
    });
  });
  // Taking the new popup destroys an earlier share's; the pointer recorded next is what lets the
  // new one's choice through.
  sharePicker_ = std::move(popup);
  *shown = sharePicker_.get();
}

std::vector<ShareService> WindowDelivery::sharingServicesForItems(std::vector<ShareService> proposed) {
  // The count includes our own Copy, so it is at least 1 when the picker is presented.
  host_.selfTest().shareServicesOffered(static_cast<int>(proposed.size()));
  return proposed;
}

void WindowDelivery::didChooseSharingService(const std::optional<ShareService>& service) {
  // Only a dismissal drops the popup; after a choice it is held until the next share or
  // endDeliveries.
  if (!service) sharePicker_.reset();
}

// Each member is left empty, so a second call does nothing. A page reply still outstanding is not
// cancelled here; deliver's callback drops it once the host says it is closed.
void WindowDelivery::endDeliveries() {
  sharePicker_.reset();
  if (printPanel_) {
    host_.sheets().detachSheet(host_.window());
    printPanel_.reset();
  }
  if (shareDirectory_) {
    ShareFolder::remove(*shareDirectory_);
    shareDirectory_.reset();
  }
}

}  // namespace zorla
