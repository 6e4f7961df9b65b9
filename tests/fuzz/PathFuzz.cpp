// Path data comes from project files: any bytes must give nothing or a path
// whose every point is finite and that begins with a move.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "projectmodel/IxaPath.h"

namespace {
void require(bool condition) {
  if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto path = zorla::IxaPath::parse(text);
  if (!path) return 0;
  const auto& elements = path->elements();
  if (!elements.empty()) require(elements.front().kind == zorla::PathElement::Kind::move);
  for (const auto& e : elements) {
    for (const auto& p : e.points) require(std::isfinite(p.x) && std::isfinite(p.y));
  }
  require(zorla::IxaPath::parse(text) == *path);
  return 0;
}
