// The desktop's accent colour, handed to every ready page now and after each
// change.
#include "main/color/SystemAccent.h"

#include "main/color/ScreenColor.h"

namespace zorla {

std::optional<std::string> SystemAccent::systemAccent() const {
  AccentSource* source = host_.accentSource();
  if (!source) return std::nullopt;
  auto accent = source->current();
  if (!accent) return std::nullopt;
  return ScreenColors::hexIn(*accent, ColorSpace::sRGB);
}

void SystemAccent::observeSystemAccent() {
  AccentSource* source = host_.accentSource();
  if (!source) return;
  std::weak_ptr<void> alive = host_.lifetime();
  source->observe([this, alive] {
    if (auto keep = alive.lock()) host_.pushAccentToReadyWindows();
  });
}

}  // namespace zorla
