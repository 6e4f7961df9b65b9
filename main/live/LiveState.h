#pragma once
// Per-window bookkeeping of live-context publishing and of syncing outside
// changes of the saved file. Times are seconds of system uptime.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zorla {

struct LiveState {
  // inode, size, modification seconds, modification nanoseconds of the file when last read
  std::optional<std::array<std::int64_t, 4>> stamp;
  double retryAt = 0;
  bool syncing = false;
  std::optional<std::string> pending;
  std::optional<std::string> refused;
  // The page's key of the snapshot last written to the sidecar; empty: none.
  std::string key;
  bool visible = false;
  bool publishing = false;
  double startedAt = 0;

  bool operator==(const LiveState&) const = default;
};

}  // namespace zorla
