// The close question. Only the page knows whether its document has unsaved
// changes, so closing asks it first and asks the person only when the page
// reports a dirty document or cannot answer, or when the saved file no longer
// holds the document. The close button and the quit sequence both run it.
#include <utility>

#include "main/bridge/PageError.h"
#include "main/files/ProjectEnvelope.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

constexpr const char* kStateScript = "return await window.__studioState();";
constexpr const char* kSaveScript = "return await window.__studioSave();";

}  // namespace

bool DocumentWindow::showsSheet() const {
  const auto& services = host_.services();
  return services.sheets.hasSheet(*window_) || services.panels.hasPanel(*window_);
}

void DocumentWindow::requestClose(CloseCompletion completion) {
  if (closing_ || saveInFlight_ || showsSheet()) return completion(false);
  closing_ = true;
  lastCloseDiscarded_ = false;
  if (ready_) {
    web_->callAsync(kStateScript, {}, [weak = weak_from_this(), completion = std::move(completion)](PageResult result) {
      auto self = weak.lock();
      if (!self || self->closed_) return completion(false);
      std::optional<DocumentState> state;
      if (result && *result) state = DocumentState::from(**result);
      if (!state) return self->closeUnavailable(completion);
      self->apply(*state);
      if (state->dirty || self->savedFileLost()) return self->confirmClose(completion);
      self->closing_ = false;
      completion(true);
    });
    return;
  }
  // A page that has been ready before is reloading and cannot answer now.
  if (bootstrapped_) return closeUnavailable(std::move(completion));
  // A page that never became ready holds nothing to lose.
  closing_ = false;
  completion(true);
}

bool DocumentWindow::savedFileLost() const {
  if (!session_.file || !state_) return false;
  auto bytes = ProjectFileSafety::readBounded(*session_.file);
  if (!bytes) return true;
  if (ProjectFileSafety::fingerprint(*bytes) == session_.fingerprint) return false;
  // A valid copy written outside still holds the document; the watcher loads it.
  auto envelope = ProjectEnvelope::check(*bytes);
  return !envelope || envelope->id != state_->id;
}

void DocumentWindow::closeUnavailable(CloseCompletion completion) {
  Alert alert{"The editor cannot confirm that this project is saved.",
              "Cancel to keep this window open. Closing may lose changes that have not reached local recovery.",
              {"Cancel", "Close Without Saving"},
              0};
  host_.services().sheets.beginSheet(*window_, std::move(alert),
                                       [weak = weak_from_this(), completion = std::move(completion)](int button) {
                                         auto self = weak.lock();
                                         if (!self) return completion(false);
                                         self->closing_ = false;
                                         self->lastCloseDiscarded_ = button == 1;
                                         completion(button == 1);
                                       });
}

void DocumentWindow::confirmClose(CloseCompletion completion) {
  std::string name = state_ ? state_->name : "this project";
  Alert alert{"Save changes to " + name + "?",
              "Your changes will be lost from this window if you close without saving. A local recovery copy is "
              "kept when storage is available.",
              {"Save", "Cancel", "Don\u2019t Save"},
              1};
  host_.services().sheets.beginSheet(
      *window_, std::move(alert), [weak = weak_from_this(), completion = std::move(completion)](int button) {
        auto self = weak.lock();
        if (!self) return completion(false);
        if (button == 0) {
          self->web_->callAsync(kSaveScript, {}, [weak, completion](PageResult result) {
            auto window = weak.lock();
            if (!window) return completion(false);
            window->closing_ = false;
            if (!result) {
              if (window->session_.file) {
                window->host_.showFileError("Project could not be saved", *window->session_.file, result.error(),
                                              window.get());
              } else {
                window->host_.showError("Project could not be saved", result.error(), window.get());
              }
              return completion(false);
            }
            // Only a save the page confirms and a state it reports clean let the window go.
            bool saved = *result && **result == json::Value(true);
            completion(saved && window->state_ && !window->state_->dirty);
          });
          return;
        }
        self->closing_ = false;
        if (button == 2) {
          self->lastCloseDiscarded_ = true;
          return completion(true);
        }
        completion(false);
      });
  if (auto response = host_.selfTest().takeAlertResponse()) {
    int button = *response;
    host_.queue().post([weak = weak_from_this(), button] {
      if (auto self = weak.lock(); self && !self->closed_) self->host_.services().sheets.clickSheetButton(*self->window_, button);
    });
  }
}

void DocumentWindow::closeApproved() {
  approved_ = true;
  window_->close();
}

bool DocumentWindow::windowShouldClose() {
  if (approved_) return true;
  requestClose([weak = weak_from_this()](bool allowed) {
    auto self = weak.lock();
    if (!allowed || !self || self->closed_) return;
    self->approved_ = true;
    self->window_->close();
  });
  return false;
}

}  // namespace zorla
