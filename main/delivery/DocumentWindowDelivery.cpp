// Printing and sharing the page's exports: the page makes the PDF, PNG or
// project, the window checks the reply, then prints it or writes it into a
// private folder and offers it in the share picker.
#include <string>
#include <utility>

#include "main/delivery/DeliveryReply.h"
#include "main/delivery/PrintSequence.h"
#include "main/delivery/ShareFolder.h"
#include "main/delivery/SharedFileCopy.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

// The kind travels as an argument of the call, not pasted into the script text, so it needs no
// quoting.
constexpr std::string_view kDeliveryCall = "return await window.__studioNative('delivery',kind);";

Error invalidPrintDocument() { return Error::own("The print document is invalid.", 2); }
Error printJobUnavailable() { return Error::own("The system could not prepare this print job.", 3); }

}  // namespace

// Asks the page for one export and hands the checked reply to completion. One request is
// outstanding at a time: the flag set here turns away a second until the reply comes. A call
// turned away, a failed reply and an invalid one all end without running completion.
void DocumentWindow::deliver(std::string_view kind, DeliveryCompletion completion) {
  if (!ready_ || delivering_ || closed_) return;
  setDelivering(true);
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  // The reply comes later, so the callback owns a copy of kind; the caller's string_view may be
  // gone by then.
  web_->callAsync(kDeliveryCall, json::Object{{"kind", kind}},
                  [weak, kind = std::string(kind), completion = std::move(completion)](PageResult result) {
                    auto self = weak.lock();
                    if (!self || self->closed_) return;
                    // Cleared before the outcome is looked at, so a failed or invalid reply does
                    // not block the next delivery.
                    self->setDelivering(false);
                    if (!result) {
                      self->host_.showError(kind == "print" ? "Unable to prepare the document for printing"
                                                              : "Unable to prepare the document for sharing",
                                              result.error(), self.get());
                      return;
                    }
                    auto delivered = DeliveryReply::check(result.value());
                    if (!delivered) {
                      self->host_.showError("Unable to prepare the document", delivered.error(), self.get());
                      return;
                    }
                    // self still holds the window during this call, which keeps the bare this
                    // captured by printDocument and shareDocument valid.
                    completion(std::move(delivered.value()));
                  });
}

void DocumentWindow::printDocument(std::optional<std::filesystem::path> destination,
                                   std::function<void(int)> completion) {
  // deliver calls back only while this window is open.
  deliver("print", [this, destination = std::move(destination),
                    completion = std::move(completion)](DeliveredExport delivered) {
    printDelivered(delivered.bytes, destination, completion);
  });
}

// Saves the document to destination without a dialog, or shows the print dialog as a sheet when
// there is no destination. Each failure shows an error and returns before completion. With a
// dialog, completion gets the page count once the sheet is up, not when printing has ended.
void DocumentWindow::printDelivered(const std::string& bytes, const std::optional<std::filesystem::path>& destination,
                                    const std::function<void(int)>& completion) {
  Printing* printing = host_.services().printing;
  if (!printing) return host_.showError("Unable to print", printJobUnavailable(), this);
  auto document = printing->open(bytes);
  // A document that does not open and one that opens with no pages count as the same failure.
  if (!document || document->pageCount() < 1) return host_.showError("Unable to print", invalidPrintDocument(), this);
  const int pages = document->pageCount();
  std::string title = state_ ? state_->name : std::string(kInitialTitle);
  if (destination) {
    if (!document->saveAs(*destination, title)) return host_.showError("Unable to print", printJobUnavailable(), this);
  } else {
    std::weak_ptr<DocumentWindow> weak = weak_from_this();
    // The panel is known only once shown; the end callback runs later, so it
    // finds it recorded.
    auto shown = std::make_shared<const PrintPanel*>(nullptr);
    PrintDocument::DialogRequest request;
    // The base name has to be taken before the next line moves title away.
    request.outputName = printFileBaseName(title);
    request.title = std::move(title);
    // Passes the address of the panel this request showed, so printPanelEnded can tell it from a
    // later one.
    request.ended = [weak, shown] {
      if (auto self = weak.lock()) self->printPanelEnded(*shown);
    };
    request.failed = [weak](Error error) {
      auto self = weak.lock();
      if (self && !self->closed_) self->host_.showError("Unable to print", error, self.get());
    };
    // The new dialog is shown before the old panel is dropped, so when it fails an earlier print
    // keeps its panel and sheet.
    auto panel = document->showDialog(*window_, std::move(request));
    if (!panel) return host_.showError("Unable to print", printJobUnavailable(), this);
    // A dialog still up from an earlier print gives way to the new one.
    if (printPanel_) {
      host_.services().sheets.detachSheet(*window_);
      printPanel_.reset();
    }
    printPanel_ = std::move(panel.value());
    *shown = printPanel_.get();
    host_.services().sheets.attachSheet(*window_, printPanel_->sheet(), [weak, shown](int response) {
      auto self = weak.lock();
      // A late response from a replaced sheet carries the old panel's address and is dropped
      // instead of ending the new panel.
      if (self && self->printPanel_ && self->printPanel_.get() == *shown) self->printPanel_->end(response);
    });
  }
  if (completion) completion(pages);
}

// Lets the panel and its sheet go, but only for the panel now recorded. If print A is replaced by
// print B, A's end callback arrives with A's address, differs from printPanel_ and leaves B's
// sheet attached.
void DocumentWindow::printPanelEnded(const PrintPanel* panel) {
  if (!printPanel_ || printPanel_.get() != panel) return;
  // Cleared before the detach, so a sheet response arriving during it finds no panel to end.
  printPanel_.reset();
  host_.services().sheets.detachSheet(*window_);
}

// With present false the file is still written and passed to completion, but no picker opens.
void DocumentWindow::shareDocument(std::string_view kind, bool present,
                                   std::function<void(const std::filesystem::path&)> completion) {
  deliver(kind, [this, present, completion = std::move(completion)](DeliveredExport delivered) {
    shareDelivered(delivered, present, completion);
  });
}

// Checks, clears the last share, writes, then presents. A project is checked before the previous
// folder is removed, so an invalid one leaves the earlier share in place.
void DocumentWindow::shareDelivered(const DeliveredExport& delivered, bool present,
                                    const std::function<void(const std::filesystem::path&)>& completion) {
  const std::string fileName = DeliveryReply::shareFileName(delivered.name, delivered.mime);
  // shareFileName ends in ".png" or ".pdf" for those two types and ".ixa" otherwise, so this
  // branch takes the project replies. It parses the bytes only to see whether they form a project;
  // what gets written is the page's own bytes.
  if (!fileName.ends_with(".png") && !fileName.ends_with(".pdf")) {
    auto project = Studio::project(delivered.bytes);
    if (!project) return host_.showError("Unable to share", project.error(), this);
  }
  // The last share's folder goes first; one that cannot be removed is left
  // behind, but no longer named here.
  if (shareDirectory_) {
    ShareFolder::remove(*shareDirectory_);
    shareDirectory_.reset();
  }
  std::error_code ec;
  std::filesystem::path root = std::filesystem::temp_directory_path(ec);
  if (ec) return host_.showError("Unable to share", Error::posix(ec.value()), this);
  auto file = ShareFolder::write(root, fileName, delivered.bytes);
  if (!file) return host_.showError("Unable to share", file.error(), this);
  // Recorded before completion runs, so endDeliveries can already find the folder if completion
  // leads to it.
  shareDirectory_ = file.value().parent_path();
  if (completion) completion(file.value());
  // closed_ is read again because completion is the caller's code and may have closed the window.
  if (present && !closed_) presentSharePicker(file.value());
}

void DocumentWindow::presentSharePicker(const std::filesystem::path& file) {
  SharePicker* picker = host_.services().sharePicker;
  if (!picker) {
    return host_.showError("Unable to share", Error::own("No share picker is available.", 1), this);
  }
  std::vector<ShareService> proposed = picker->applications(file);
  // Our own Copy keeps the list from ever being empty.
  proposed.push_back(ShareService{std::string(SharedFileCopy::kServiceId), std::string(SharedFileCopy::kTitle)});
  // Passes on the list with Copy already added, so the self-test hook counts it too: three
  // applications are reported as four services.
  std::vector<ShareService> services = sharingServicesForItems(std::move(proposed));
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  auto shown = std::make_shared<const SharePopup*>(nullptr);
  // The callback owns copies of the list and the path, since the choice may come after this method
  // has returned; the index refers to that same list.
  auto popup = picker->show(*window_, services, [weak, shown, services, file](std::optional<std::size_t> index) {
    auto self = weak.lock();
    // A picker replaced by a later share no longer speaks for the window.
    if (!self || self->closed_ || self->sharePicker_.get() != *shown) return;
    // An index outside the list is treated like a dismissal, so services[*index] below stays in
    // range.
    if (!index || *index >= services.size()) return self->didChooseSharingService(std::nullopt);
    const ShareService& service = services[*index];
    self->didChooseSharingService(service);
    // Copy is our own entry, so it goes to the clipboard here and is not given to the picker to
    // open.
    if (service.id == SharedFileCopy::kServiceId) {
      if (!self->host_.offerSharedFile(file)) {
        self->host_.showError("Unable to share", Error::own("The clipboard refused the file.", 1), self.get());
        return;
      }
      // The clipboard keeps the folder now: neither closing the window nor
      // its next share may take the file from under a paste.
      if (self->shareDirectory_ == file.parent_path()) self->shareDirectory_.reset();
      return;
    }
    SharePicker* opener = self->host_.services().sharePicker;
    if (!opener) return;
    opener->open(service, file, [weak](std::optional<Error> error) {
      auto window = weak.lock();
      if (window && error) window->host_.showError("Unable to share", *error, window.get());
    });
  });
  // Replacing the popup here is what makes an earlier picker's callback fail its address
  // comparison.
  sharePicker_ = std::move(popup);
  *shown = sharePicker_.get();
}

std::vector<ShareService> DocumentWindow::sharingServicesForItems(std::vector<ShareService> proposed) {
  host_.selfTest().shareServicesOffered(static_cast<int>(proposed.size()));
  return proposed;
}

// A dismissal releases the popup. After a real choice it stays until the next share replaces it or
// endDeliveries drops it.
void DocumentWindow::didChooseSharingService(const std::optional<ShareService>& service) {
  if (!service) sharePicker_.reset();
}

// Drops the picker, the print sheet and the share folder, each of which may be absent. A folder
// handed to the clipboard is no longer named in shareDirectory_, so it survives this.
void DocumentWindow::endDeliveries() {
  sharePicker_.reset();
  if (printPanel_) {
    host_.services().sheets.detachSheet(*window_);
    printPanel_.reset();
  }
  if (shareDirectory_) {
    ShareFolder::remove(*shareDirectory_);
    shareDirectory_.reset();
  }
}

}  // namespace zorla
