/*
 * Runs a real LocalServer on loopback and compares, byte for byte, what raw sockets get back from
 * it. The fixture builds a fresh folder tree for each test, startServer binds a random high port,
 * and a Client connects, sends a handwritten request and reads until the connection ends. The end
 * of the connection is also the end of the response, so a refused request shows as an ended reply
 * with no bytes, while a reply that has not ended means the deadline passed. A test must set
 * server_ before it calls exchange or ownHost, because both read the port from it.
 */
#include "main/server/LocalServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <thread>
#include <vector>

#include "main/server/HttpRequest.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;

// A file that can't be opened reads as an empty string, so a caller that depends on the content
// has to check for that.
std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the server sees the
// whole file as soon as this returns. The parent folder must exist; a failed write is not
// reported.
void writeFile(const std::filesystem::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

// A blocking client socket with a receive deadline.
class Client {
 public:
  // A small receiveBuffer keeps a client that never reads from holding much.
  explicit Client(std::uint16_t port, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // This has to come before connect, since TCP settles its receive window during the handshake.
    // Zero leaves the system's default size.
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The result is stored because gtest's ASSERT macros can't be used in a constructor. Success
    // only means that the kernel has queued the connection; the server may not have accepted it
    // yet.
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() {
    // close() sets fd_ to -1, so a client closed early is not closed again here, where the same
    // number might already belong to another socket.
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice. Tests that hold many clients therefore keep them
  // behind unique_ptr.
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return connected_; }

  bool send(std::string_view bytes) {
    while (!bytes.empty()) {
      // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
      // closed connection into a false result; without it SIGPIPE would end the test process.
      ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Ends only the sending direction: the server reads an end of input, and readToEnd still works
  // on this side.
  void closeWrite() { ::shutdown(fd_, SHUT_WR); }
  void close() {
    ::close(fd_);
    fd_ = -1;
  }

  // Whether bytes are readable (or the end reached) within `wait`.
  bool readable(std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    // poll also returns 1 for a hang-up or an error, so a false result shows both that nothing was
    // sent and that the connection is still open. A wait of 0ms asks about this moment only.
    return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
  }

  // Everything until the server ends the connection; `ended` stays false if
  // the deadline passes first.
  struct Reply {
    std::string bytes;
    bool ended = false;
  };
  Reply readToEnd(std::chrono::milliseconds deadline = 5000ms) {
    Reply reply;
    // One deadline covers the whole reply. Bytes that keep dripping in do not extend it.
    auto until = std::chrono::steady_clock::now() + deadline;
    char buffer[65536];
    while (true) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      // The time left is cut to whole milliseconds, so less than 1ms counts as none and poll never
      // gets a negative timeout, which would wait forever.
      if (left <= 0ms || !readable(left)) return reply;
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        reply.ended = true;  // FIN or reset: the server closed
        return reply;
      }
      reply.bytes.append(buffer, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

// base_ holds the served folder root_ and, next to it, secret.txt, which no request may reach.
// Every test gets its own copy of the tree, so tests may add files to it freely.
class LocalServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The random suffix keeps test processes that run at the same time out of each other's
    // folders.
    base_ = std::filesystem::temp_directory_path() / ("zorla-server-" + std::to_string(rd()));
    root_ = base_ / "editor";
    std::filesystem::create_directories(root_ / "folder");
    std::filesystem::create_directories(root_ / "sandbox");
    writeFile(root_ / "sandbox" / "frame.html", "<p>guest</p>");
    // 35 bytes of markup plus 4000 of filler make an index page of 4035 bytes.
    index_ = "<!doctype html><title>Zorla</title>" + std::string(4000, 'x');
    writeFile(root_ / "index.html", index_);
    writeFile(root_ / "app.js", "export const v = 3;\n");
    writeFile(root_ / "Logo.PNG", "\x89PNG");
    // 5 MiB plus 17 gives 5242897 bytes, more than the socket buffers take at once and not a
    // multiple of any round chunk size, so the last piece is a short one. The fixed seed gives the
    // same bytes in every run, and random content shows up a lost or repeated chunk that zeros
    // would hide.
    std::string big(5 * 1024 * 1024 + 17, '\0');
    std::mt19937 random(7);
    for (char& c : big) c = static_cast<char>(random());
    writeFile(root_ / "big.bin", big);
    writeFile(base_ / "secret.txt", "secret");
    // A relative target is resolved from the folder of the link, so "../secret.txt" in root_ leads
    // to the file in base_.
    std::filesystem::create_symlink("../secret.txt", root_ / "leak.txt");
  }
  void TearDown() override {
    // The server goes first, so that it is no longer serving the tree when the files are removed.
    server_.reset();
    std::filesystem::remove_all(base_);
  }

  // Starts a server on a free high port (never the application's own).
  std::unique_ptr<LocalServer> startServer(std::chrono::milliseconds idle = LocalServer::kDefaultIdleTimeout,
                                           std::chrono::milliseconds headDeadline = LocalServer::kDefaultHeadDeadline) {
    std::random_device rd;
    std::uniform_int_distribution<int> ports(20000, 60999);
    // A random port may be taken, so up to 50 are tried, each with a newly created server. Only
    // EADDRINUSE is an acceptable reason to go on; any other failure is recorded against the test.
    // The result can be null, so callers assert on it.
    for (int attempt = 0; attempt < 50; ++attempt) {
      auto port = static_cast<std::uint16_t>(ports(rd));
      if (port == LocalServer::kDefaultPort) continue;
      auto created = LocalServer::create(root_, port);
      EXPECT_TRUE(created.ok());
      if (!created.ok()) return nullptr;
      std::unique_ptr<LocalServer> server = std::move(created).value();
      // Both limits are set before start, so they hold from the first connection on.
      server->setIdleTimeout(idle);
      server->setHeadDeadline(headDeadline);
      std::optional<Error> failure = startAndWait(*server);
      if (!failure) return server;
      EXPECT_TRUE(failure->isPosix(EADDRINUSE)) << failure->localizedDescription();
    }
    ADD_FAILURE() << "no free port";
    return nullptr;
  }

  // Starts the server and waits up to five seconds for its callback. Returns the error it
  // reported, or nullopt on success, and checks that the callback ran exactly once.
  static std::optional<Error> startAndWait(LocalServer& server) {
    std::promise<std::optional<Error>> result;
    // The counter is shared with the callback, so a late extra call still finds it alive after
    // this function has returned. The promise is captured by reference and is touched by the first
    // call alone.
    auto calls = std::make_shared<std::atomic<int>>(0);
    server.start([&result, calls](std::optional<Error> error) {
      // fetch_add returns the old value, so only the first call sees 0. Setting the promise a
      // second time would throw.
      if (calls->fetch_add(1) == 0) result.set_value(std::move(error));
    });
    auto future = result.get_future();
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    std::optional<Error> error = future.get();
    // Gives a wrong second call time to arrive before the calls are counted.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls->load(), 1);
    return error;
  }

  // Opens a new connection for each request, as the server closes after every response. The
  // sending side stays open, so the end of the reply is the server's own doing.
  Client::Reply exchange(std::string_view request) {
    Client client(server_->port());
    EXPECT_TRUE(client.connected());
    client.send(request);
    return client.readToEnd();
  }

  std::string bigFile() const { return fileText(root_ / "big.bin"); }
  std::string indexResponse() const { return http::responseHead(true, "text/html; charset=utf-8", index_.size()) + index_; }
  // Uses the port really bound, since a Host line with another port or with none is refused.
  std::string ownHost() const { return "Host: 127.0.0.1:" + std::to_string(server_->port()) + "\r\n"; }

  std::filesystem::path base_, root_;
  std::string index_;
  std::unique_ptr<LocalServer> server_;
};

// Most rows build the expected head with http::responseHead, the server's own helper. The missing
// stylesheet and the sandbox page spell out every byte, so a change in the helper's format can't
// pass unnoticed. Requests without a Host line are answered too, and a HEAD reply carries the
// Content-Length of a body it does not send, 9 for "Not found".
TEST_F(LocalServerTest, answersGetAndHeadWithExactBytes) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  const std::string html = "text/html; charset=utf-8";
  const std::string js = "text/javascript; charset=utf-8";
  const std::string octet = "application/octet-stream";
  const std::string notFound(http::kNotFoundBody);
  const std::string jsText = "export const v = 3;\n";
  const struct {
    std::string request;
    std::string response;
  } cases[] = {
      {"GET / HTTP/1.1\r\n" + ownHost() + "\r\n", http::responseHead(true, html, index_.size()) + index_},
      {"GET /app.js HTTP/1.1\r\nhost:127.0.0.1:" + std::to_string(server_->port()) + "  \r\n\r\n",
       http::responseHead(true, js, jsText.size()) + jsText},
      {"HEAD /index.html HTTP/1.1\r\n\r\n", http::responseHead(true, html, index_.size())},
      {"GET /app.js?v=3 HTTP/1.1\r\n\r\n", http::responseHead(true, js, jsText.size()) + jsText},
      {"GET  /app.js   HTTP/1.0\r\n\r\n", http::responseHead(true, js, jsText.size()) + jsText},
      {"GET /missing.css HTTP/1.1\r\n\r\n",
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/css; charset=utf-8\r\nContent-Length: 9\r\n"
       "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\nNot found"},
      {"HEAD /missing.css HTTP/1.1\r\n\r\n", http::responseHead(false, "text/css; charset=utf-8", 9)},
      {"GET /folder HTTP/1.1\r\n\r\n", http::responseHead(false, octet, 9) + notFound},
      {"GET /folder/ HTTP/1.1\r\n\r\n", http::responseHead(false, octet, 9) + notFound},
      {"GET /Logo.PNG HTTP/1.1\r\n\r\n", http::responseHead(true, octet, 4) + "\x89PNG"},
      // A link inside the root that leads out of it reads as a missing file.
      {"GET /leak.txt HTTP/1.1\r\n\r\n", http::responseHead(false, octet, 9) + notFound},
      {"GET /%61pp.js HTTP/1.1\r\n\r\n", http::responseHead(true, js, jsText.size()) + jsText},
      // Guest pages may load nothing from outside themselves.
      {"GET /sandbox/frame.html HTTP/1.1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 12\r\n"
       "X-Content-Type-Options: nosniff\r\nContent-Security-Policy: " +
           std::string(http::kSandboxPolicy) + "\r\nConnection: close\r\n\r\n<p>guest</p>"},
  };
  for (const auto& c : cases) {
    Client::Reply reply = exchange(c.request);
    EXPECT_TRUE(reply.ended) << c.request;
    EXPECT_EQ(reply.bytes, c.response) << c.request;
  }
}

TEST_F(LocalServerTest, theSitePreviewPageIsServedUnderTheSandboxPolicy) {
  // The bundle's own page, which keeps its script inline to live with the policy.
  auto page = fileText(std::filesystem::path(ZORLA_SOURCE_DIR) / "editor" / "sandbox" / "site-preview.html");
  ASSERT_FALSE(page.empty());
  writeFile(root_ / "sandbox" / "site-preview.html", page);
  server_ = startServer();
  ASSERT_TRUE(server_);
  Client::Reply reply = exchange("GET /sandbox/site-preview.html HTTP/1.1\r\n\r\n");
  // The path passed as the fourth argument decides whether the head has the policy line. The next
  // check looks for that line in the reply itself, so the test does not rest on the helper alone.
  EXPECT_EQ(reply.bytes, http::responseHead(true, "text/html; charset=utf-8", page.size(), "sandbox/site-preview.html") + page);
  EXPECT_NE(reply.bytes.find("Content-Security-Policy: " + std::string(http::kSandboxPolicy) + "\r\n"), std::string::npos);
  EXPECT_EQ(page.find("<script src"), std::string::npos);
}

// A refusal is a closed connection without a single byte, unlike a missing file, which gets a 404.
TEST_F(LocalServerTest, refusedRequestsEndWithoutAnyResponse) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  const std::string port = std::to_string(server_->port());
  // In the last request the first Host line is right and the second is not, and that is enough for
  // a refusal.
  const std::vector<std::string> otherHosts = {
           // Other hosts, including other names and ports of this machine;
           // the port compared is the one the server is bound to.
           "GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", "GET / HTTP/1.1\r\nHost: evil.example:" + port + "\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: localhost:" + port + "\r\n\r\n", "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\r\n\r\n",
           "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + port + "\r\nHost: evil.example\r\n\r\n"};
  for (const std::string& request : otherHosts) {
    Client::Reply reply = exchange(request);
    EXPECT_TRUE(reply.ended) << request;
    EXPECT_EQ(reply.bytes, "") << request;
  }
  // None of these has a Host line. That alone is allowed, so each is refused for its request line:
  // the method, the missing version, a path that climbs or holds a lone dot in plain or escaped
  // form, an escaped NUL or backslash, or a broken escape.
  for (const char* request : {"POST / HTTP/1.1\r\n\r\n", "get / HTTP/1.1\r\n\r\n", "GET /index.html\r\n\r\n",
                              "GET /%2e%2e/secret.txt HTTP/1.1\r\n\r\n", "GET /..%2Fsecret.txt HTTP/1.1\r\n\r\n",
                              "GET /../secret.txt HTTP/1.1\r\n\r\n", "GET /index.html%00.js HTTP/1.1\r\n\r\n",
                              "GET /..%5Csecret.txt HTTP/1.1\r\n\r\n", "GET /%zz HTTP/1.1\r\n\r\n",
                              "GET /%2e HTTP/1.1\r\n\r\n"}) {
    Client::Reply reply = exchange(request);
    EXPECT_TRUE(reply.ended) << request;
    EXPECT_EQ(reply.bytes, "") << request;
  }
}

TEST_F(LocalServerTest, headArrivingInPiecesIsAnsweredOnceComplete) {
  // Four pauses of 200ms add up to 800ms, well inside the head deadline of 2000ms.
  server_ = startServer(LocalServer::kDefaultIdleTimeout, 2000ms);
  ASSERT_TRUE(server_);
  Client client(server_->port());
  // Pieces spread over a good part of the head's deadline.
  for (const std::string& piece : {std::string("GE"), std::string("T /app.js HT"), "TP/1.1\r\n" + ownHost(), std::string("\r")}) {
    ASSERT_TRUE(client.send(piece));
    // This is both the pause between pieces and the check that the server has neither answered nor
    // closed.
    EXPECT_FALSE(client.readable(200ms)) << piece;
  }
  // The Host line ended in CR LF and the last piece was a CR, so this LF completes the blank line
  // that ends the head.
  client.send("\n");
  Client::Reply reply = client.readToEnd();
  EXPECT_TRUE(reply.ended);
  // "HTTP/1.1 200 OK" is 15 characters long; the rest of the head is checked elsewhere.
  EXPECT_EQ(reply.bytes.substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(LocalServerTest, oversizeOrAbandonedHeadsGetNoResponse) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  {
    Client client(server_->port());
    // With the 19 bytes in front of the filler, this passes kMaxHeadBytes before any blank line
    // arrives.
    client.send("GET / HTTP/1.1\r\nX: " + std::string(http::kMaxHeadBytes, 'a'));
    Client::Reply reply = client.readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
  }
  {
    Client client(server_->port());
    client.send("GET / HTTP/1.1\r\n");
    // After this the head can never be completed, so the server has nothing left to wait for.
    client.closeWrite();
    Client::Reply reply = client.readToEnd();
    EXPECT_TRUE(reply.ended);
    EXPECT_EQ(reply.bytes, "");
  }
}

TEST_F(LocalServerTest, idleAndSlowClientsDoNotStallOthers) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  Client idle(server_->port());
  // The blank line is held back, so this connection stays in the reading state, while the slow
  // client below gets stuck in the sending state.
  idle.send("GET /index.html HTTP/1.1\r\n");
  Client slow(server_->port());
  slow.send("GET /big.bin HTTP/1.1\r\n\r\n");
  std::this_thread::sleep_for(100ms);  // let the slow client's buffers fill

  auto started = std::chrono::steady_clock::now();
  Client::Reply reply = exchange("GET /app.js HTTP/1.1\r\n\r\n");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_TRUE(reply.ended);
  EXPECT_EQ(reply.bytes.substr(0, 15), "HTTP/1.1 200 OK");

  // The slow client still gets the whole file once it reads.
  std::string big = bigFile();
  Client::Reply bigReply = slow.readToEnd(10s);
  EXPECT_TRUE(bigReply.ended);
  EXPECT_EQ(bigReply.bytes, http::responseHead(true, "application/octet-stream", big.size()) + big);
  // And the idle one is still waiting for its head to end.
  EXPECT_FALSE(idle.readable(0ms));
  // The late blank line shows that the idle connection was kept usable, not just left open.
  idle.send("\r\n");
  EXPECT_EQ(idle.readToEnd().bytes, http::responseHead(true, "text/html; charset=utf-8", index_.size()) + index_);
}

TEST_F(LocalServerTest, largeResponseSurvivesExtraBytesAfterTheHead) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  Client client(server_->port());
  // Unread bytes at close would turn the close into a reset and could cut the
  // response still queued for a client that reads late.
  client.send("GET /big.bin HTTP/1.1\r\n\r\n" + std::string(20000, 'z'));
  std::this_thread::sleep_for(300ms);
  std::string big = bigFile();
  Client::Reply reply = client.readToEnd(10s);
  EXPECT_TRUE(reply.ended);
  // A response cut short shows here as two sizes. The content check below yields only true or
  // false, so a failure does not print 5 MiB.
  EXPECT_EQ(reply.bytes.size(), http::responseHead(true, "application/octet-stream", big.size()).size() + big.size());
  EXPECT_TRUE(reply.bytes.ends_with(big));
}

TEST_F(LocalServerTest, clientVanishingMidResponseLeavesTheServerRunning) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  for (int i = 0; i < 3; ++i) {
    Client client(server_->port());
    client.send("GET /big.bin HTTP/1.1\r\n\r\n");
    // Half-closed first, then gone: the server's next send fails with EPIPE,
    // which must not raise SIGPIPE in this process.
    client.closeWrite();
    // Waits for the first bytes of the response, so that the close falls in the middle of sending
    // and not before the request was read.
    ASSERT_TRUE(client.readable(2s));
    client.close();
  }
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(exchange("GET /app.js HTTP/1.1\r\n\r\n").bytes.substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(LocalServerTest, portInUseIsReportedByStartNotByCreate) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  // create only checks its arguments. The port is first claimed by start, so creating a second
  // server for a busy port works.
  auto second = LocalServer::create(root_, server_->port());
  ASSERT_TRUE(second.ok());
  std::optional<Error> failure = startAndWait(**second);
  ASSERT_TRUE(failure.has_value());
  EXPECT_TRUE(failure->isPosix(EADDRINUSE)) << failure->localizedDescription();
  // Destroying the server that failed to start must not disturb the one that holds the port.
  second->reset();
  // The first server is unaffected.
  EXPECT_EQ(exchange("GET /app.js HTTP/1.1\r\n\r\n").bytes.substr(0, 15), "HTTP/1.1 200 OK");
}

TEST_F(LocalServerTest, startReportsOnceAndASecondStartIsRefused) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  // startServer has already started this server. The refusal must come through the callback, and
  // exactly once, which startAndWait checks.
  std::optional<Error> again = startAndWait(*server_);
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->isPosix(EALREADY));
}

TEST_F(LocalServerTest, createStandardisesTheRootAndRefusesBadArguments) {
  // Appending "" leaves a trailing slash, so this path ends in "editor/folder/.././" and must come
  // out as the plain root_. Port 40000 is never bound, because nothing here calls start.
  auto created = LocalServer::create(root_ / "folder" / ".." / "." / "", 40000);
  ASSERT_TRUE(created.ok());
  EXPECT_EQ((*created)->root(), root_);
  EXPECT_EQ((*created)->port(), 40000);
  EXPECT_FALSE(LocalServer::create("", 40000).ok());
  // For a socket, port 0 means any free port; create refuses it.
  EXPECT_FALSE(LocalServer::create(root_, 0).ok());
}

TEST_F(LocalServerTest, idleConnectionsAreClosedAfterTheTimeout) {
  server_ = startServer(150ms);
  ASSERT_TRUE(server_);
  Client client(server_->port());
  client.send("GET / HTTP/1.1\r\n");
  auto started = std::chrono::steady_clock::now();
  Client::Reply reply = client.readToEnd(3s);
  EXPECT_TRUE(reply.ended);
  EXPECT_EQ(reply.bytes, "");
  // The clock here starts after the send, when the server may already be counting, so the lower
  // bound is 100ms and not the full 150ms.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);
}

TEST_F(LocalServerTest, headTrickledPastItsDeadlineIsClosedUnanswered) {
  // The idle limit is far off and every byte would reset it; only the head's
  // own deadline can end this connection.
  server_ = startServer(LocalServer::kDefaultIdleTimeout, 300ms);
  ASSERT_TRUE(server_);
  Client client(server_->port());
  ASSERT_TRUE(client.send("GET / HTTP/1.1\r\n"));
  auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < 3s && !client.readable(50ms)) client.send("X");
  auto elapsed = std::chrono::steady_clock::now() - started;
  Client::Reply reply = client.readToEnd(1s);
  EXPECT_TRUE(reply.ended);
  EXPECT_EQ(reply.bytes, "");
  // The bound is a little under the 300ms deadline, because the server's clock may have started
  // before this one.
  EXPECT_GE(elapsed, 250ms);
  // Reaching 3s would mean that the loop gave up by itself and the server never closed the
  // connection.
  EXPECT_LT(elapsed, 3s);
}

TEST_F(LocalServerTest, tricklingClientsBeyondTheLimitDoNotStarveTheEditor) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  std::vector<std::unique_ptr<Client>> tricklers;
  // This count must stay above LocalServer::kMaxConnections. Otherwise no client has to give way
  // and the check on the first one fails.
  for (int i = 0; i < 300; ++i) {
    tricklers.push_back(std::make_unique<Client>(server_->port()));
    ASSERT_TRUE(tricklers.back()->connected());
    tricklers.back()->send("GET / HTTP/1.1\r\n");
  }
  std::atomic<bool> stop{false};
  // The steady bytes keep the connections from looking idle. Sends to those already closed return
  // false and are ignored. Until the join, use only EXPECT checks: an ASSERT would return early
  // and destroy a running thread, which ends the process.
  std::thread trickle([&] {
    while (!stop) {
      for (auto& client : tricklers) client->send("X");
      std::this_thread::sleep_for(100ms);
    }
  });
  std::this_thread::sleep_for(300ms);
  auto started = std::chrono::steady_clock::now();
  Client::Reply reply = exchange("GET / HTTP/1.1\r\n" + ownHost() + "\r\n");
  auto elapsed = std::chrono::steady_clock::now() - started;
  stop = true;
  // From here on the clients belong to this thread alone, so they can be read without a lock.
  trickle.join();
  EXPECT_TRUE(reply.ended);
  EXPECT_EQ(reply.bytes, indexResponse());
  EXPECT_LT(elapsed, 1s);
  // The ones that gave way were the first to connect, closed unanswered.
  Client::Reply first = tricklers.front()->readToEnd(1s);
  EXPECT_TRUE(first.ended);
  EXPECT_EQ(first.bytes, "");
  // The newest of them still has its slot: it was neither answered nor closed.
  EXPECT_FALSE(tricklers.back()->readable(0ms));
}

TEST_F(LocalServerTest, clientsBeyondTheLimitWaitWhileEverySlotIsBeingAnswered) {
  server_ = startServer();
  ASSERT_TRUE(server_);
  // Each asks for a file larger than the socket buffers hold and never
  // reads, so every slot stays busy sending.
  std::vector<std::unique_ptr<Client>> holders;
  for (std::size_t i = 0; i < LocalServer::kMaxConnections; ++i) {
    // The small receive buffer makes the server's sending stall early, long before the 5 MiB are
    // through.
    holders.push_back(std::make_unique<Client>(server_->port(), 4096));
    ASSERT_TRUE(holders.back()->connected());
    holders.back()->send("GET /big.bin HTTP/1.1\r\n\r\n");
  }
  // Every holder is being answered before the next client comes: a head the
  // server had not read yet would count as incomplete and give up its slot.
  for (auto& holder : holders) ASSERT_TRUE(holder->readable(5s));
  Client waiting(server_->port());
  ASSERT_TRUE(waiting.connected());  // sits in the listen backlog
  waiting.send("GET /app.js HTTP/1.1\r\n\r\n");
  // The waiting client must get no answer and must not be turned away either, since a close would
  // count as readable.
  EXPECT_FALSE(waiting.readable(200ms));
  // Closing one holder makes the server's send to it fail, which frees the slot that the waiting
  // client needs.
  holders.front()->close();
  Client::Reply reply = waiting.readToEnd();
  EXPECT_TRUE(reply.ended);
  EXPECT_EQ(reply.bytes.substr(0, 15), "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace zorla
