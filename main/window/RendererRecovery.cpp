#include "main/window/RendererRecovery.h"

namespace zorla::RendererRecovery {

bool recordExit(std::vector<std::chrono::nanoseconds>& exits, std::chrono::nanoseconds now) {
  std::erase_if(exits, [now](std::chrono::nanoseconds at) { return now - at >= kWindow; });
  exits.push_back(now);
  return exits.size() < kLimit;
}

}  // namespace zorla::RendererRecovery
