#pragma once
// The screen colour sampler of a document window and the accent colour its
// page receives.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "main/ports/ColorSampler.h"
#include "main/ports/MainQueue.h"
#include "main/ports/ScreenColor.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"
#include "projectmodel/Error.h"

namespace zorla {

// What a window's colours need of the window that owns them.
class ColorSamplingHost {
 public:
  virtual ~ColorSamplingHost() = default;
  // Expires with the window: answers that come later do nothing then.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual bool pageReady() const = 0;
  virtual bool isClosed() const = 0;
  virtual WindowPort& window() = 0;
  virtual WebPort& web() = 0;
  virtual MainQueue& queue() = 0;
  // The desktop's sampler; none when there is none.
  virtual ColorSampler* colorSampler() = 0;
  virtual SelfTestHooks& selfTest() = 0;
  // The desktop's accent colour as sRGB hex text; none when it has none.
  virtual std::optional<std::string> systemAccent() = 0;
  // An alert on the window with the error in plain words.
  virtual void showError(std::string_view title, const Error& error) = 0;
  // Menu validation reads whether a sampler runs.
  virtual void menuInputsChanged() = 0;
};

class ColorSampling {
 public:
  explicit ColorSampling(ColorSamplingHost& host) : host_(host) {}
  ColorSampling(const ColorSampling&) = delete;
  ColorSampling& operator=(const ColorSampling&) = delete;

  // Pushes the desktop's accent colour to the page.
  void pushSystemAccent();
  // Starts a sampler unless the page is not ready or one already runs on
  // this window; the picked colour, or none when cancelled, ends it.
  void sampleScreenColor();
  void finishSample(const std::optional<ScreenColor>& color);
  // A screen colour sampler runs on this window.
  bool colorSampling() const { return colorSampling_; }
  void setColorSampling(bool value);

 private:
  ColorSamplingHost& host_;
  bool colorSampling_ = false;
};

}  // namespace zorla
