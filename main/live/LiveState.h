#pragma once
// Per-window bookkeeping of live-context publishing and of syncing outside
// changes of the saved file. Times are seconds of system uptime.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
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

// Orders one window's publishes. Each gets the next generation; the worker
// skips a write older than one it already wrote for the window, so a late,
// abandoned publish never puts old context over newer, and a completion that
// is not the latest leaves the window's state to the newer one.
struct LivePublishing {
  // The latest publish started; main thread only.
  std::uint64_t started = 0;
  // The latest generation written; the worker's only.
  std::shared_ptr<std::atomic<std::uint64_t>> written = std::make_shared<std::atomic<std::uint64_t>>(0);
};

}  // namespace zorla
