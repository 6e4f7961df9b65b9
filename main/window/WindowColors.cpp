/*
 * Answers the colour sampling by forwarding to the document window or, through it, to the window's
 * host, so nothing is cached here.
 */
#include "main/window/WindowColors.h"

#include "main/window/DocumentWindow.h"

namespace zorla {

// Shares the window's own ownership count: it expires with the window and does not keep it alive.
std::weak_ptr<void> WindowColors::lifetime() { return window_.weak_from_this(); }

bool WindowColors::pageReady() const { return window_.ready(); }

bool WindowColors::isClosed() const { return window_.isClosed(); }

WindowPort& WindowColors::window() { return window_.window(); }

WebPort& WindowColors::web() { return window_.web(); }

MainQueue& WindowColors::queue() { return window_.host().queue(); }

ColorSampler* WindowColors::colorSampler() { return window_.host().services().colorSampler; }

SelfTestHooks& WindowColors::selfTest() { return window_.host().selfTest(); }

std::optional<std::string> WindowColors::systemAccent() { return window_.host().systemAccent(); }

void WindowColors::showError(std::string_view title, const Error& error) {
  // Passing the window ties the alert to it as a sheet.
  window_.host().showError(title, error, &window_);
}

void WindowColors::menuInputsChanged() { window_.host().menuInputsChanged(); }

}  // namespace zorla
