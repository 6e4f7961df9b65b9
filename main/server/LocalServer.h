#pragma once
// Serves the editor bundle to local clients on 127.0.0.1: HTTP/1.1 GET and
// HEAD of static files under one root, one response per connection. The
// listener and every connection live on one thread of the server's own, driven
// by a non-blocking event loop, so a slow or idle client never holds up others.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "projectmodel/Error.h"
#include "projectmodel/Result.h"

namespace zorla {

class LocalServer {
 public:
  static constexpr std::uint16_t kDefaultPort = 51981;
  // Connections held at once. With every one held, a new client takes the
  // place of the oldest that has not finished its request head; when all are
  // being answered, it waits in the listen backlog.
  static constexpr std::size_t kMaxConnections = 256;
  // A connection that moves no byte for this long is closed.
  static constexpr std::chrono::milliseconds kDefaultIdleTimeout{60'000};
  // A request head must be complete this long after its first byte, however
  // its bytes trickle in; otherwise the connection is closed unanswered.
  static constexpr std::chrono::milliseconds kDefaultHeadDeadline{5'000};

  // root is standardised lexically (no symlinks resolved; a relative root is
  // taken from the working directory); creation errors come back as values,
  // EINVAL for an empty root or port 0.
  static Result<std::unique_ptr<LocalServer>> create(std::filesystem::path root,
                                                     std::uint16_t port = kDefaultPort);
  ~LocalServer();  // stops the thread, closes sockets

  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;

  // Binds and listens on 127.0.0.1:port and calls completion exactly once,
  // from the server's own thread, with an empty optional on ready or the error
  // (e.g. EADDRINUSE as Error::posix). Callers hop to the main queue
  // themselves (MainQueue::post). A second call answers EALREADY at once, on
  // the calling thread.
  void start(std::function<void(std::optional<Error>)> completion);

  // Call before start.
  void setIdleTimeout(std::chrono::milliseconds timeout);
  void setHeadDeadline(std::chrono::milliseconds deadline);

  const std::filesystem::path& root() const;
  std::uint16_t port() const;

 private:
  struct Impl;
  explicit LocalServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorla
