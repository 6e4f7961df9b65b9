/*
 * Serves a window's deliveries and drops by forwarding to the window, or through its host to the
 * application's services. It stores nothing, so each call asks the window afresh.
 */
#include "main/window/WindowTransfers.h"

#include "main/window/DocumentWindow.h"

namespace zorla {

// Expires with the window and does not keep it alive.
std::weak_ptr<void> WindowTransfers::lifetime() { return window_.weak_from_this(); }

bool WindowTransfers::ready() const { return window_.ready(); }

bool WindowTransfers::isClosed() const { return window_.isClosed(); }

WebPort& WindowTransfers::web() { return window_.web(); }

WindowPort& WindowTransfers::window() { return window_.window(); }

// Falls back to the window's initial title while there is no state, so a caller gets a name even
// then.
std::string WindowTransfers::documentName() const {
  const auto& state = window_.state();
  return state ? state->name : std::string(DocumentWindow::kInitialTitle);
}

void WindowTransfers::showError(std::string_view title, const Error& error) {
  window_.host().showError(title, error, &window_);
}

void WindowTransfers::menuInputsChanged() { window_.host().menuInputsChanged(); }

// Handed on as a pointer, as sharing is below, whereas sheets and panels are references.
Printing* WindowTransfers::printing() { return window_.host().services().printing; }

SharePicker* WindowTransfers::sharing() { return window_.host().services().sharePicker; }

Sheets& WindowTransfers::sheets() { return window_.host().services().sheets; }

bool WindowTransfers::offerSharedFile(const std::filesystem::path& file) {
  return window_.host().offerSharedFile(file);
}

SelfTestHooks& WindowTransfers::selfTest() { return window_.host().selfTest(); }

Panels& WindowTransfers::panels() { return window_.host().services().panels; }

MainQueue& WindowTransfers::queue() { return window_.host().queue(); }

// The host's result is returned unchanged, as in offerSharedFile.
bool WindowTransfers::openProject(const std::filesystem::path& file) { return window_.host().openURL(file); }

}  // namespace zorla
