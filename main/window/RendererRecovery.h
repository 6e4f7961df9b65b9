#pragma once
// When a window's page process dies, the page is loaded again at once, unless
// it died this often within the last minute: then the user is asked first.
#include <chrono>
#include <cstddef>
#include <vector>

namespace zorla::RendererRecovery {

inline constexpr std::chrono::seconds kWindow{60};
inline constexpr std::size_t kLimit = 4;

// Drops the exits (uptime stamps, oldest first) that are a full minute or
// more before `now`, then adds `now`. True when fewer than kLimit remain, so
// the page may be reloaded without asking.
bool recordExit(std::vector<std::chrono::nanoseconds>& exits, std::chrono::nanoseconds now);

}  // namespace zorla::RendererRecovery
