// How long opening a large project costs next to merely hashing it: a
// generated ~45 MB project is read within its bounds, fingerprinted and
// parsed by one process, and hashed by `sha256sum` in another, several times
// in the same run; the ratio of the median wall times is printed.
//
//   ProjectReadBench              generate, measure, print the ratio
//   ProjectReadBench --read FILE  one read + fingerprint + parse, then exit
//   ProjectReadBench --generate FILE  only write the generated project
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "projectmodel/IxaProject.h"
#include "projectmodel/ProjectFileSafety.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kTargetBytes = 45'000'000;
constexpr int kRounds = 7;

std::string node(std::size_t page, std::size_t i) {
  const std::string id = "n" + std::to_string(page) + "-" + std::to_string(i);
  const std::string parent = i % 8 == 0 ? "" : ",\"parentId\":\"n" + std::to_string(page) + "-" + std::to_string(i - i % 8) + "\"";
  return "{\"id\":\"" + id + "\",\"type\":\"" + (i % 3 == 0 ? "text" : "rect") + "\",\"name\":\"Layer " +
         std::to_string(i) + " \\u00e9t\\u00e9\"" + parent + ",\"x\":" + std::to_string(i % 1200) +
         ".5,\"y\":" + std::to_string((i * 7) % 900) + ",\"width\":" + std::to_string(40 + i % 300) +
         ",\"height\":" + std::to_string(20 + i % 200) +
         ",\"rotation\":0,\"opacity\":0.85,\"visible\":true,\"fills\":[{\"type\":\"solid\",\"color\":\"#3366ff\"}]"
         ",\"stroke\":{\"color\":\"#112233\",\"width\":1.5},\"text\":\"Quarterly numbers, draft " +
         std::to_string(i) + "\"}";
}

std::string generate() {
  std::string out;
  out.reserve(kTargetBytes + 4096);
  out += R"({"format":"tessaron-ui","version":2,"id":"bench-project","name":"Benchmark board",)"
         R"("updatedAt":"2024-05-01T10:20:30.125Z","fileCover":{"pageId":"page-0"},"pages":[)";
  for (std::size_t page = 0; out.size() < kTargetBytes; ++page) {
    if (page) out += ',';
    out += "{\"id\":\"page-" + std::to_string(page) + "\",\"name\":\"Page " + std::to_string(page) +
           "\",\"background\":{\"visible\":true,\"color\":\"#ffffff\"},\"nodes\":[";
    for (std::size_t i = 0; i < 1000; ++i) {
      if (i) out += ',';
      out += node(page, i);
    }
    out += "]}";
  }
  out += "]}";
  return out;
}

int readOnce(const char* file) {
  auto bytes = zorla::ProjectFileSafety::readBounded(file);
  if (!bytes) return 2;
  const std::string revision = zorla::ProjectFileSafety::fingerprint(*bytes);
  auto project = zorla::IxaProject::parse(*bytes);
  if (!project) return 3;
  std::printf("%s %zu\n", revision.c_str(), project->pages.size());
  return 0;
}

// Wall time of one child process, output discarded; negative when it failed.
double runSeconds(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = Clock::now();
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--read") return readOnce(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--generate") {
    std::ofstream out(argv[2], std::ios::binary);
    out << generate();
    return out ? 0 : 1;
  }

  char folder[] = "/tmp/zorla-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const std::filesystem::path file = std::filesystem::path(folder) / "Bench.ixa";
  {
    const std::string text = generate();
    std::ofstream(file, std::ios::binary) << text;
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::vector<std::string> ours = {self, "--read", file.string()};
  const std::vector<std::string> baseline = {"sha256sum", file.string()};

  // One untimed round of each, so both see the file in the page cache.
  bool ok = runSeconds(ours) >= 0 && runSeconds(baseline) >= 0;
  std::vector<double> oursTimes, baselineTimes;
  for (int i = 0; ok && i < kRounds; ++i) {
    const double a = runSeconds(ours), b = runSeconds(baseline);
    ok = a >= 0 && b >= 0;
    oursTimes.push_back(a);
    baselineTimes.push_back(b);
  }
  const auto size = std::filesystem::file_size(file);
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::printf("ProjectReadBench: a run failed\n");
    return 1;
  }
  const double a = median(oursTimes), b = median(baselineTimes);
  std::printf("project %.1f MB, median of %d runs\n", static_cast<double>(size) / 1e6, kRounds);
  std::printf("read + fingerprint + parse: %.3f s\n", a);
  std::printf("sha256sum:                  %.3f s\n", b);
  std::printf("ratio: %.2f\n", a / b);
  return 0;
}
