// Colour texts come from project files. The first byte picks an opacity, the
// rest is the text. No colour may carry a non-finite component, and case and
// surrounding spaces must not change the result.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

#include "projectmodel/IxaColor.h"

namespace {
void require(bool condition) {
  if (!condition) std::abort();
}

constexpr double kOpacities[] = {1, 0.5, 0, -1, 1e7, 1e300, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    require(!zorla::IxaColor::parse(std::nullopt));
    return 0;
  }
  const double opacity = kOpacities[data[0] % (sizeof kOpacities / sizeof kOpacities[0])];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto color = zorla::IxaColor::parse(text, opacity);
  if (color) {
    require(std::isfinite(color->r) && std::isfinite(color->g) && std::isfinite(color->b) &&
            std::isfinite(color->a));
  }
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  require(zorla::IxaColor::parse(upper, opacity) == color);
  require(zorla::IxaColor::parse(" \t" + std::string(text) + "\u00a0", opacity) == color);
  return 0;
}
