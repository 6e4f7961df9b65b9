/*
 * Presents one document window to the colour sampling through its host interface.
 */
#pragma once
// What a document window gives its colour sampling (main/color/).
#include "main/color/ColorSampling.h"

namespace zorla {

class DocumentWindow;

class WindowColors final : public ColorSamplingHost {
 public:
  explicit WindowColors(DocumentWindow& window) : window_(window) {}

  std::weak_ptr<void> lifetime() override;
  bool pageReady() const override;
  bool isClosed() const override;
  WindowPort& window() override;
  WebPort& web() override;
  MainQueue& queue() override;
  ColorSampler* colorSampler() override;
  SelfTestHooks& selfTest() override;
  std::optional<std::string> systemAccent() override;
  void showError(std::string_view title, const Error& error) override;
  void menuInputsChanged() override;

 private:
  // Held by reference and not owned, so this object must not be used after the window is gone;
  // lifetime() lets later callbacks check that.
  DocumentWindow& window_;
};

}  // namespace zorla
