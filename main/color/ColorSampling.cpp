// The screen colour sampler of a document window and the accent colour its
// page receives.
#include "main/color/ColorSampling.h"

#include <memory>
#include <string>
#include <utility>

#include "main/color/ScreenColor.h"

namespace zorla {

namespace {

// The name value in these scripts is the key of the arguments object passed to callAsync().
constexpr std::string_view kScreenColorCall = "return await window.__studioNative('screen-color',value);";
constexpr std::string_view kAccentCall = "return await window.__studioNative('system-accent',value);";

}  // namespace

void ColorSampling::sampleScreenColor() {
  if (!host_.pageReady() || colorSampling_) return;
  setColorSampling(true);
  if (auto color = host_.selfTest().screenColor()) {
    finishSample(color);
    return;
  }
  ColorSampler* sampler = host_.colorSampler();
  std::weak_ptr<void> alive = host_.lifetime();
  auto finish = [this, alive](SampleResult result) {
    // The lock comes before any use of this: an answer that arrives after the window is gone is
    // dropped.
    auto keep = alive.lock();
    if (!keep) return;
    if (result) return finishSample(result.value());
    setColorSampling(false);
    if (!host_.isClosed()) host_.showError("Unable to sample screen color", result.error());
  };
  if (!sampler) {
    // Posted rather than called here, so the alert appears only after this method has returned.
    host_.queue().post([finish] { finish(Error::own("No screen colour sampler is available.", 1)); });
    return;
  }
  sampler->pick(host_.window(), std::move(finish));
}

void ColorSampling::finishSample(const std::optional<ScreenColor>& color) {
  // Cleared before the checks below, so that every way out, a cancelled pick included, lets a
  // sampler start again.
  setColorSampling(false);
  if (!color) return;
  // Both forms are needed: if either conversion fails, the page gets nothing.
  auto srgb = ScreenColors::hexIn(*color, ColorSpace::sRGB);
  if (!srgb) return;
  auto p3 = ScreenColors::hexIn(*color, ColorSpace::displayP3);
  if (!p3) return;
  // Asked again because the page may have stopped being ready while the user was picking.
  if (!host_.pageReady()) return;
  json::Object value{{"srgb", *srgb}, {"p3", *p3}};
  std::weak_ptr<void> alive = host_.lifetime();
  host_.web().callAsync(kScreenColorCall, json::Object{{"value", std::move(value)}}, [this, alive](PageResult result) {
    auto keep = alive.lock();
    if (!keep || result || host_.isClosed()) return;
    host_.showError("Unable to use the sampled color", result.error());
  });
}

void ColorSampling::setColorSampling(bool value) {
  // The flag changes before the menus are told, so validation reads the new state.
  colorSampling_ = value;
  host_.menuInputsChanged();
}

void ColorSampling::pushSystemAccent() {
  if (!host_.pageReady()) return;
  auto accent = host_.systemAccent();
  if (!accent) return;
  // No callback is passed, so the outcome of this push is not reported.
  host_.web().callAsync(kAccentCall, json::Object{{"value", *accent}}, nullptr);
}

}  // namespace zorla
