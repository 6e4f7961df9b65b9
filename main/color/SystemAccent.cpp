// The desktop's accent colour, handed to every ready page now and after each
// change.
#include <memory>
#include <vector>

#include "main/color/ScreenColor.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

std::optional<std::string> Studio::systemAccent() const {
  AccentSource* source = services_.accentSource;
  if (!source) return std::nullopt;
  auto accent = source->current();
  if (!accent) return std::nullopt;
  return ScreenColors::hexIn(*accent, ColorSpace::sRGB);
}

void Studio::observeSystemAccent() {
  AccentSource* source = services_.accentSource;
  if (!source) return;
  std::weak_ptr<Studio> weak = weak_from_this();
  source->observe([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Collected first: a page call may close or add windows meanwhile.
    std::vector<std::weak_ptr<DocumentWindow>> ready;
    for (const auto& window : self->documents()) {
      if (window->ready()) ready.push_back(window);
    }
    for (const auto& entry : ready) {
      if (auto window = entry.lock(); window && window->ready()) window->pushSystemAccent();
    }
  });
}

}  // namespace zorla
