// The Zorla half of bench/server.sh: serves ROOT on 127.0.0.1:PORT with the
// application's own LocalServer until SIGINT or SIGTERM. Run without
// arguments (as scripts/bench does) it only says how it is meant to be used.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "main/server/LocalServer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("ServerBench ROOT PORT: the server that bench/server.sh measures against nginx\n");
    return argc == 1 ? 0 : 2;
  }
  long port = std::strtol(argv[2], nullptr, 10);
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "bad port %s\n", argv[2]);
    return 2;
  }
  // Block the stop signals before the server thread exists so that only
  // sigwait below receives them.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto created = zorla::LocalServer::create(argv[1], static_cast<std::uint16_t>(port));
  if (!created) {
    std::fprintf(stderr, "%s\n", created.error().localizedDescription().c_str());
    return 1;
  }
  std::promise<std::optional<zorla::Error>> started;
  (*created)->start([&started](std::optional<zorla::Error> error) { started.set_value(std::move(error)); });
  if (std::optional<zorla::Error> error = started.get_future().get()) {
    std::fprintf(stderr, "%s\n", error->localizedDescription().c_str());
    return error->isPosix(EADDRINUSE) ? 3 : 1;
  }
  std::printf("ready %ld\n", port);
  std::fflush(stdout);
  int signal = 0;
  sigwait(&stop, &signal);
  return 0;
}
