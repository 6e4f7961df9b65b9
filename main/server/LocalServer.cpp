#include "main/server/LocalServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <linux/sockios.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "main/server/HttpRequest.h"

namespace zorla {

namespace {

using Clock = std::chrono::steady_clock;

// File bytes read per refill of a connection's send buffer.
constexpr std::size_t kFileChunkBytes = 256 * 1024;
// Bytes one connection may send per wake-up before others get their turn.
constexpr std::size_t kSendBudgetBytes = 1024 * 1024;
// After the response, unread client bytes are drained up to this much so the
// close sends FIN, not a reset that could destroy the response in flight.
constexpr std::size_t kDrainLimitBytes = 64 * 1024;
constexpr std::chrono::milliseconds kDrainTimeout{2000};
constexpr int kAcceptsPerWake = 64;
constexpr int kEventsPerWait = 64;

enum class Phase { head, sending, draining };

struct Connection {
  int fd = -1;
  Phase phase = Phase::head;
  std::string in;
  std::string out;
  std::size_t outOffset = 0;
  int file = -1;
  std::uint64_t fileOffset = 0;
  std::uint64_t fileRemaining = 0;
  std::size_t drained = 0;
  std::uint32_t watched = 0;
  // Accepted order: the lowest unfinished head is the first to give way.
  std::uint64_t serial = 0;
  Clock::time_point lastProgress;
  // When the head's first byte came; unset until it does.
  std::optional<Clock::time_point> headStarted;

  ~Connection() {
    if (file >= 0) ::close(file);
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

struct LocalServer::Impl {
  std::filesystem::path root;
  std::string rootText;
  std::uint16_t port = 0;
  std::chrono::milliseconds idleTimeout = kDefaultIdleTimeout;
  std::chrono::milliseconds headDeadline = kDefaultHeadDeadline;
  int epollFd = -1;
  int wakeFd = -1;
  bool started = false;
  std::thread thread;

  // Touched only on the server thread once it runs.
  int listenFd = -1;
  int spareFd = -1;
  int rootFd = -1;
  bool accepting = false;
  bool stopping = false;
  std::unordered_map<int, std::unique_ptr<Connection>> connections;
  std::uint64_t accepted = 0;
  Clock::time_point nextSweep;

  ~Impl() {
    if (thread.joinable()) {
      std::uint64_t one = 1;
      // eventfd writes of 8 bytes cannot be short; a failure would only mean
      // the counter is already saturated, which also wakes the loop.
      (void)!::write(wakeFd, &one, sizeof one);
      thread.join();
    }
    connections.clear();
    for (int fd : {listenFd, spareFd, rootFd, wakeFd, epollFd}) {
      if (fd >= 0) ::close(fd);
    }
  }

  void run(std::function<void(std::optional<Error>)> completion) {
    std::optional<Error> failure = listen();
    if (failure && listenFd >= 0) {
      ::close(listenFd);
      listenFd = -1;
    }
    if (completion) completion(failure);
    if (!failure) loop();
  }

  std::optional<Error> listen() {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return Error::posix(errno);
    // Lets a relaunch bind while the last run's connections sit in TIME_WAIT;
    // a socket still listening on the port keeps failing with EADDRINUSE.
    int yes = 1;
    if (::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) return Error::posix(errno);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return Error::posix(errno);
    if (::listen(listenFd, SOMAXCONN) != 0) return Error::posix(errno);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listenFd;
    if (::epoll_ctl(epollFd, EPOLL_CTL_ADD, listenFd, &ev) != 0) return Error::posix(errno);
    accepting = true;
    // Held in reserve so that running out of descriptors still lets us
    // accept and drop a client instead of spinning on a readable listener.
    spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    return std::nullopt;
  }

  void loop() {
    std::array<epoll_event, kEventsPerWait> events{};
    nextSweep = Clock::now() + sweepInterval();
    while (!stopping) {
      auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextSweep - Clock::now()).count();
      int n = ::epoll_wait(epollFd, events.data(), kEventsPerWait, static_cast<int>(std::max<long long>(wait + 1, 0)));
      if (n < 0 && errno != EINTR) break;
      for (int i = 0; i < n; ++i) {
        int fd = events[static_cast<std::size_t>(i)].data.fd;
        if (fd == wakeFd) {
          stopping = true;
        } else if (fd == listenFd) {
          acceptClients();
        } else if (auto it = connections.find(fd); it != connections.end()) {
          serve(*it->second);
        }
      }
      if (Clock::now() >= nextSweep) sweep();
    }
  }

  std::chrono::milliseconds sweepInterval() const {
    return std::clamp(std::min(idleTimeout, headDeadline) / 4, std::chrono::milliseconds(10),
                      std::chrono::milliseconds(1000));
  }

  void setAccepting(bool on) {
    if (accepting == on) return;
    epoll_event ev{};
    ev.events = on ? std::uint32_t{EPOLLIN} : 0u;
    ev.data.fd = listenFd;
    if (::epoll_ctl(epollFd, EPOLL_CTL_MOD, listenFd, &ev) == 0) accepting = on;
  }

  // The connection that has waited longest for its request head; none when
  // every connection is being answered.
  Connection* oldestUnfinishedHead() {
    Connection* oldest = nullptr;
    for (const auto& [fd, connection] : connections) {
      if (connection->phase == Phase::head && (!oldest || connection->serial < oldest->serial)) {
        oldest = connection.get();
      }
    }
    return oldest;
  }

  void acceptClients() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
      // A full table must not shut out new clients: clients that hold a slot
      // without finishing their head would otherwise starve every reload.
      Connection* displaced = connections.size() >= kMaxConnections ? oldestUnfinishedHead() : nullptr;
      if (connections.size() >= kMaxConnections && !displaced) break;
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if ((errno == EMFILE || errno == ENFILE) && spareFd >= 0) {
          ::close(spareFd);
          int dropped = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
          if (dropped >= 0) ::close(dropped);
          spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        break;
      }
      if (displaced) connections.erase(displaced->fd);
      auto connection = std::make_unique<Connection>();
      connection->fd = fd;
      connection->serial = ++accepted;
      connection->lastProgress = Clock::now();
      Connection& added = *connections.emplace(fd, std::move(connection)).first->second;
      // On loopback the request has usually arrived with the connection, and
      // the whole exchange often ends before the socket needs watching.
      serve(added);
      if (auto it = connections.find(fd); it != connections.end() && it->second->watched == 0) {
        watch(*it->second, EPOLLIN | EPOLLRDHUP);
      }
    }
    setAccepting(connections.size() < kMaxConnections || oldestUnfinishedHead() != nullptr);
  }

  void close(Connection& connection) {
    // Closing the socket (never duplicated) also takes it out of the epoll set.
    connections.erase(connection.fd);  // destroys connection
    if (connections.size() < kMaxConnections) setAccepting(true);
  }

  void watch(Connection& connection, std::uint32_t events) {
    if (connection.watched == events) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = connection.fd;
    int op = connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
    if (::epoll_ctl(epollFd, op, connection.fd, &ev) != 0) return close(connection);
    connection.watched = events;
  }

  void serve(Connection& connection) {
    switch (connection.phase) {
      case Phase::head: return readHead(connection);
      case Phase::sending: return send(connection);
      case Phase::draining: return drain(connection);
    }
  }

  void readHead(Connection& connection) {
    char buffer[http::kMaxReadBytes];
    ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    // An error, or the peer finished before its head did.
    if (n <= 0) return close(connection);
    connection.lastProgress = Clock::now();
    if (!connection.headStarted) connection.headStarted = connection.lastProgress;
    connection.in.append(buffer, static_cast<std::size_t>(n));
    http::HeadParse parsed = http::parseHead(connection.in);
    switch (parsed.outcome) {
      case http::HeadParse::Outcome::needMore: return;
      case http::HeadParse::Outcome::refuse: return close(connection);
      case http::HeadParse::Outcome::request: break;
    }
    if (!http::isForServer(parsed.request, port)) return close(connection);
    std::optional<std::string> relative = http::resolvePath(rootText, parsed.request.path);
    if (!relative) return close(connection);
    std::string().swap(connection.in);
    respond(connection, parsed.request.method, *relative);
  }

  void respond(Connection& connection, http::Method method, const std::string& relative) {
    std::string_view type = http::contentType(relative);
    // The folder stays open for the server's life; one that does not exist
    // yet is looked for again on the next request.
    if (rootFd < 0) rootFd = ::open(rootText.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    Result<http::OpenedFile> opened =
        rootFd >= 0 ? http::openBeneath(rootFd, relative) : Result<http::OpenedFile>(Error::posix(ENOENT));
    if (!opened) {
      connection.out = http::responseHead(false, type, http::kNotFoundBody.size(), relative);
      if (method == http::Method::get) connection.out.append(http::kNotFoundBody);
    } else {
      connection.out = http::responseHead(true, type, opened->size, relative);
      if (method == http::Method::get && opened->size > 0) {
        connection.file = opened->fd;
        connection.fileRemaining = opened->size;
      } else {
        ::close(opened->fd);
      }
    }
    connection.phase = Phase::sending;
    // The head goes out with the first chunk of the file in one send.
    if (!refill(connection, kFileChunkBytes)) return close(connection);
    send(connection);
  }

  // Appends up to `limit` file bytes to the send buffer; false when the file
  // cannot be read or has shrunk since it was opened.
  bool refill(Connection& connection, std::size_t limit) {
    if (connection.file < 0 || connection.fileRemaining == 0) return true;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(connection.fileRemaining, limit));
    std::size_t at = connection.out.size();
    connection.out.resize(at + want);
    std::size_t got = 0;
    while (got < want) {
      ssize_t n = ::pread(connection.file, connection.out.data() + at + got, want - got,
                          static_cast<off_t>(connection.fileOffset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    connection.fileOffset += want;
    connection.fileRemaining -= want;
    if (connection.fileRemaining == 0) {
      ::close(connection.file);
      connection.file = -1;
    }
    return true;
  }

  void send(Connection& connection) {
    std::size_t budget = kSendBudgetBytes;
    while (budget > 0) {
      if (connection.outOffset == connection.out.size()) {
        if (connection.file < 0) return finish(connection);
        connection.out.clear();
        connection.outOffset = 0;
        if (!refill(connection, kFileChunkBytes)) return close(connection);
      }
      std::size_t left = std::min(connection.out.size() - connection.outOffset, budget);
      ssize_t n = ::send(connection.fd, connection.out.data() + connection.outOffset, left, MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return watch(connection, EPOLLOUT);
        return close(connection);
      }
      connection.outOffset += static_cast<std::size_t>(n);
      budget -= static_cast<std::size_t>(n);
      connection.lastProgress = Clock::now();
    }
    // Out of budget with bytes left: come back when the socket is writable.
    watch(connection, EPOLLOUT);
  }

  // The whole response is out: send FIN, then wait for the client to close.
  void finish(Connection& connection) {
    // Nothing left to lose: the client has acknowledged every byte and sent
    // nothing unread, so a plain close is as safe as a lingering one.
    int unacked = -1;
    int unread = -1;
    if (::ioctl(connection.fd, SIOCOUTQ, &unacked) == 0 && unacked == 0 &&
        ::ioctl(connection.fd, FIONREAD, &unread) == 0 && unread == 0) {
      return close(connection);
    }
    std::string().swap(connection.out);
    connection.outOffset = 0;
    ::shutdown(connection.fd, SHUT_WR);
    connection.phase = Phase::draining;
    connection.lastProgress = Clock::now();
    watch(connection, EPOLLIN | EPOLLRDHUP);
  }

  void drain(Connection& connection) {
    char buffer[http::kMaxReadBytes];
    ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) return close(connection);
    connection.drained += static_cast<std::size_t>(n);
    if (connection.drained > kDrainLimitBytes) close(connection);
  }

  void sweep() {
    Clock::time_point now = Clock::now();
    nextSweep = now + sweepInterval();
    std::chrono::milliseconds drainTimeout = std::min(idleTimeout, kDrainTimeout);
    std::vector<int> expired;
    for (const auto& [fd, connection] : connections) {
      auto limit = connection->phase == Phase::draining ? drainTimeout : idleTimeout;
      // Each byte of a head counts as progress, so only its own deadline
      // bounds a head that trickles in.
      bool headLate = connection->phase == Phase::head && connection->headStarted &&
                      now - *connection->headStarted >= headDeadline;
      if (headLate || now - connection->lastProgress >= limit) expired.push_back(fd);
    }
    for (int fd : expired) close(*connections.at(fd));
  }
};

LocalServer::LocalServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LocalServer::~LocalServer() = default;

Result<std::unique_ptr<LocalServer>> LocalServer::create(std::filesystem::path root, std::uint16_t port) {
  if (root.empty() || port == 0) return Error::posix(EINVAL);
  std::error_code ec;
  if (root.is_relative()) {
    root = std::filesystem::absolute(root, ec);
    if (ec) return Error::posix(ec.value());
  }
  auto impl = std::make_unique<Impl>();
  impl->rootText = http::standardize(root.string());
  impl->root = impl->rootText;
  impl->port = port;
  impl->epollFd = ::epoll_create1(EPOLL_CLOEXEC);
  if (impl->epollFd < 0) return Error::posix(errno);
  impl->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl->wakeFd < 0) return Error::posix(errno);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = impl->wakeFd;
  if (::epoll_ctl(impl->epollFd, EPOLL_CTL_ADD, impl->wakeFd, &ev) != 0) return Error::posix(errno);
  return std::unique_ptr<LocalServer>(new LocalServer(std::move(impl)));
}

void LocalServer::start(std::function<void(std::optional<Error>)> completion) {
  if (impl_->started) {
    // The first start owns the listener; a second one has nothing to report
    // from the server thread, so it answers here.
    if (completion) completion(Error::posix(EALREADY));
    return;
  }
  impl_->started = true;
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl, completion = std::move(completion)]() mutable { impl->run(std::move(completion)); });
}

void LocalServer::setIdleTimeout(std::chrono::milliseconds timeout) {
  if (!impl_->started) impl_->idleTimeout = std::max(timeout, std::chrono::milliseconds(1));
}

void LocalServer::setHeadDeadline(std::chrono::milliseconds deadline) {
  if (!impl_->started) impl_->headDeadline = std::max(deadline, std::chrono::milliseconds(1));
}

const std::filesystem::path& LocalServer::root() const { return impl_->root; }

std::uint16_t LocalServer::port() const { return impl_->port; }

}  // namespace zorla
