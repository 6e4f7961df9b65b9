// The screen colour sampler of a document window and the accent colour its
// page receives.
#include <memory>
#include <string>
#include <utility>

#include "main/color/ScreenColor.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

constexpr std::string_view kScreenColorCall = "return await window.__studioNative('screen-color',value);";
constexpr std::string_view kAccentCall = "return await window.__studioNative('system-accent',value);";

}  // namespace

void DocumentWindow::sampleScreenColor() {
  if (!ready_ || colorSampling_) return;
  setColorSampling(true);
  if (auto color = host_.selfTest().screenColor()) {
    finishSample(color);
    return;
  }
  ColorSampler* sampler = host_.services().colorSampler;
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  auto finish = [weak](SampleResult result) {
    auto self = weak.lock();
    if (!self) return;
    if (result) return self->finishSample(result.value());
    self->setColorSampling(false);
    if (!self->isClosed()) self->host().showError("Unable to sample screen color", result.error(), self.get());
  };
  if (!sampler) {
    host_.queue().post([finish] { finish(Error::own("No screen colour sampler is available.", 1)); });
    return;
  }
  sampler->pick(*window_, std::move(finish));
}

void DocumentWindow::finishSample(const std::optional<ScreenColor>& color) {
  setColorSampling(false);
  if (!color) return;
  auto srgb = ScreenColors::hexIn(*color, ColorSpace::sRGB);
  if (!srgb) return;
  auto p3 = ScreenColors::hexIn(*color, ColorSpace::displayP3);
  if (!p3) return;
  if (!ready_) return;
  json::Object value{{"srgb", *srgb}, {"p3", *p3}};
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  web_->callAsync(kScreenColorCall, json::Object{{"value", std::move(value)}}, [weak](PageResult result) {
    auto self = weak.lock();
    if (!self || result || self->isClosed()) return;
    self->host().showError("Unable to use the sampled color", result.error(), self.get());
  });
}

void DocumentWindow::pushSystemAccent() {
  if (!ready_) return;
  auto accent = host_.systemAccent();
  if (!accent) return;
  web_->callAsync(kAccentCall, json::Object{{"value", *accent}}, nullptr);
}

}  // namespace zorla
