// zorla-ax-probe PID DOCUMENT-NAME: reads the accessibility tree of the
// application with that process id, with the page whose document has that
// name joined under its web view, and prints the report as one JSON line.
// Run by the acceptance self-test, never from its main thread.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "main/accessibility/AxProbe.h"
#include "platform/axprobe/AtspiTree.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: zorla-ax-probe PID DOCUMENT-NAME\n", stderr);
    return 2;
  }
  char* end = nullptr;
  errno = 0;
  long pid = std::strtol(argv[1], &end, 10);
  if (errno != 0 || end == argv[1] || *end != '\0' || pid <= 0) {
    std::fputs("zorla-ax-probe: the process id is not a positive number\n", stderr);
    return 2;
  }
  zorla::AtspiTree tree;
  std::string line = zorla::AxProbe::toJson(zorla::AxProbe::probe(tree, pid, argv[2])) + "\n";
  return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
