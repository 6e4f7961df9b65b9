// Finding the process that renders a page among our descendants, over a
// made-up /proc tree.
#include "main/selftest/WebProcessTag.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

using testing::TempFolder;

// A /proc of our own: each process a folder with "stat" and "comm".
struct FakeProc {
  TempFolder root;
  // Builds a stat line whose second field after the name is the parent: add(400, 300, "zwp-7")
  // starts with "400 (zwp-7) S 300".
  void add(pid_t pid, pid_t parent, const std::string& name) {
    addRaw(pid, std::to_string(pid) + " (" + name + ") S " + std::to_string(parent) + " 1 1 0 -1 4194560\n", name);
  }
  // Takes the stat line as given, so a test can put misleading text in the name part while comm
  // still holds a plain tag. The newline after the name matches what Linux writes in comm.
  void addRaw(pid_t pid, const std::string& stat, const std::string& name) {
    root.write(std::to_string(pid) + "/stat", stat);
    root.write(std::to_string(pid) + "/comm", name + "\n");
  }
  const std::filesystem::path& path() const { return root.path(); }
};

// Passed as the ancestor in the made-up trees. It need not be a real process, since those lookups
// read only the folder they are given.
constexpr pid_t kUs = 100;

TEST(WebProcessTagTest, namesFitTheKernelsFifteenBytes) {
  // The prefix "zwp-" takes four bytes and leaves eleven for digits. 99,999,999,999 has exactly
  // eleven and fits; one more makes twelve digits, and a name the kernel would truncate could no
  // longer be matched in full.
  EXPECT_EQ(WebProcessTag::name(7), "zwp-7");
  EXPECT_EQ(WebProcessTag::name(99'999'999'999ULL), "zwp-99999999999");
  EXPECT_EQ(WebProcessTag::name(100'000'000'000ULL), std::nullopt) << "sixteen bytes would be cut short";
}

TEST(WebProcessTagTest, parentIsCountedFromTheLastParenthesis) {
  struct Case {
    const char* stat;
    std::optional<pid_t> parent;
  };
  // After the last ")" come the state letter and then the parent. In the second row that part is "
  // R 1 17 17", giving 1 and not the 100 inside the name. Zero is a valid parent, but a missing,
  // negative or partly numeric field gives nullopt, and so does 99999999999, which does not fit a
  // 32-bit pid_t.
  const Case cases[] = {
      {"4242 (zwp-7) S 4240 4242 1 0", 4240},
      // A name may hold ") S 100": only the fields after the last ")" count.
      {"17 (a) S 100 ) R 1 17 17", 1},
      {"17 (two words) S 55\n", 55},
      {"1 (init) S 0 1 1", 0},
      {"", std::nullopt},
      {"17 (no close S 55", std::nullopt},
      {"17 (a) S", std::nullopt},
      {"17 (a) S -3 1", std::nullopt},
      {"17 (a) S 12abc 1", std::nullopt},
      {"17 (a) S 99999999999 1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(WebProcessTag::parentFromStat(c.stat), c.parent) << c.stat;
}

TEST(WebProcessTagTest, findsOnlyTaggedDescendantsOfTheApplication) {
  FakeProc proc;
  proc.add(1, 0, "init");
  proc.add(kUs, 1, "zorla");
  // Ours: through two sandbox launchers, as WebKit starts it.
  proc.add(200, kUs, "bwrap");
  proc.add(300, 200, "bwrap");
  // Reached by walking parents 400, 300, 200, 100, so a match must follow the whole chain and not
  // just look at direct children.
  proc.add(400, 300, "zwp-7");
  // Same name, someone else's.
  proc.add(500, 1, "zwp-7");
  // Another of our pages.
  proc.add(600, kUs, "zwp-8");
  // Claims our pid inside its name, but its parent is init.
  proc.addRaw(700, "700 (zwp-7) S 100 ) S 1 1 1 0\n", "zwp-7");
  // A parent loop never reaches us and ends the walk.
  proc.add(800, 801, "zwp-7");
  // 800 and 801 name each other as parent. A walk that stopped only at the ancestor or at a
  // missing parent would go round forever here.
  proc.add(801, 800, "x");
  // The application itself is never its own renderer.
  proc.addRaw(kUs + 1, std::to_string(kUs + 1) + " (zwp-9) S 1", "zwp-9");

  // Four processes have "zwp-7" as their comm, but 500 and 700 descend from init alone and 800
  // sits in the loop, which leaves 400.
  EXPECT_EQ(WebProcessTag::find(proc.path(), kUs, "zwp-7"), std::vector<pid_t>{400});
  EXPECT_TRUE(WebProcessTag::matches(proc.path(), 400, kUs, "zwp-7"));
  EXPECT_FALSE(WebProcessTag::matches(proc.path(), 400, kUs, "zwp-8")) << "wrong page";
  EXPECT_FALSE(WebProcessTag::matches(proc.path(), 500, kUs, "zwp-7")) << "not ours";
  EXPECT_FALSE(WebProcessTag::matches(proc.path(), 700, kUs, "zwp-7")) << "parent faked in the name";
  EXPECT_FALSE(WebProcessTag::matches(proc.path(), 800, kUs, "zwp-7")) << "parent loop";
  EXPECT_FALSE(WebProcessTag::matches(proc.path(), 999, kUs, "zwp-7")) << "gone";

  // Takes the page's number and not the tag, so 7 is looked up as "zwp-7".
  auto one = WebProcessTag::findOne(proc.path(), kUs, 7);
  ASSERT_TRUE(one) << one.error().localizedDescription();
  EXPECT_EQ(*one, 400);
  EXPECT_TRUE(WebProcessTag::findOne(proc.path(), kUs, 8));
  EXPECT_FALSE(WebProcessTag::findOne(proc.path(), kUs, 9)) << "only an unrelated process carries it";
  EXPECT_FALSE(WebProcessTag::findOne(proc.path(), kUs, 100'000'000'000ULL)) << "cannot be tagged";

  // Two processes claiming one page: no guessing.
  proc.add(900, 300, "zwp-8");
  // 600 and 900 both descend from us and carry "zwp-8", so the lookup that succeeded for page 8
  // above must now fail. Adding 900 any earlier would break that first expectation.
  EXPECT_FALSE(WebProcessTag::findOne(proc.path(), kUs, 8));
}

TEST(WebProcessTagTest, gpuProcessIsOursAloneAndOnlyWhenWebGLIsDrawnInOne) {
  const std::string gpu(WebProcessTag::kGpuProcessName);
  struct Case {
    const char* name;
    std::vector<std::pair<pid_t, pid_t>> gpuProcesses;  // pid, parent
    bool featureOn;
    std::optional<pid_t> found;
  };
  const Case cases[] = {
      {"feature off, one of ours running", {{400, 300}}, false, std::nullopt},
      {"feature on, none running", {}, true, std::nullopt},
      {"feature on, one of ours", {{400, 300}}, true, 400},
      {"feature on, two of ours", {{400, 300}, {401, kUs}}, true, std::nullopt},
      {"feature on, only someone else's", {{500, 1}}, true, std::nullopt},
      {"feature on, ours beside someone else's", {{400, 300}, {500, 1}}, true, 400},
  };
  // Each case gets a fresh tree, as GPU processes left from an earlier row would change how many
  // are found.
  for (const auto& c : cases) {
    FakeProc proc;
    proc.add(1, 0, "init");
    proc.add(kUs, 1, "zorla");
    proc.add(200, kUs, "bwrap");
    proc.add(300, 200, "bwrap");
    // A tagged page process also stands among our descendants, so being ours is not enough: the
    // name has to be the GPU process's.
    proc.add(350, 300, "zwp-7");
    for (auto [pid, parent] : c.gpuProcesses) proc.add(pid, parent, gpu);
    EXPECT_EQ(WebProcessTag::findGpuProcess(proc.path(), kUs, c.featureOn), c.found) << c.name;
  }
}

TEST(WebProcessTagTest, findsARealChildByTheNameItGaveItself) {
  // The child reports over this pipe once it has renamed itself.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only async-signal-safe calls here: the test program has threads.
    ::prctl(PR_SET_NAME, "zwp-424242", 0, 0, 0);
    // Sent only after the rename, so the byte's arrival proves that the name is in place.
    char one = 1;
    (void)!::write(ready[1], &one, 1);
    // Keeps the child from returning into the test runner, where it would go on running tests as a
    // second copy. It leaves this loop only by being killed.
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char got = 0;
  // Blocks until the child has its name; without the wait, the search below could run too early
  // and find nothing. With the parent's write end closed, a child that dies first gives end of
  // file and a failed check, not a hang.
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);

  EXPECT_EQ(WebProcessTag::find("/proc", ::getpid(), "zwp-424242"), std::vector<pid_t>{child});
  auto one = WebProcessTag::findOne("/proc", ::getpid(), 424242);
  EXPECT_TRUE(one && *one == child);
  EXPECT_FALSE(WebProcessTag::matches("/proc", child, child, "zwp-424242")) << "a process is not its own ancestor";

  ::kill(child, SIGKILL);
  // A killed child stays in /proc as a zombie until its parent waits for it, so the final search
  // has to come after this wait.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WebProcessTag::find("/proc", ::getpid(), "zwp-424242").empty()) << "reaped";
}

// A child of ours that names itself `name` and waits to be signalled.
pid_t taggedChild(const char* name) {
  int ready[2];
  // Returns -1 on failure, which callers must check before using the result as a pid.
  if (::pipe(ready) != 0) return -1;
  pid_t child = ::fork();
  if (child == 0) {
    ::prctl(PR_SET_NAME, name, 0, 0, 0);
    char one = 1;
    (void)!::write(ready[1], &one, 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char got = 0;
  // A failed fork leaves child at -1 and skips the read. A child that died before writing gives a
  // read of 0, so both cases end in -1.
  bool named = child > 0 && ::read(ready[0], &got, 1) == 1;
  ::close(ready[0]);
  return named ? child : -1;
}

// With WNOHANG, waitpid returns 0 while the child is alive. If the child has ended, the same call
// reaps it, so a later waitpid for it would fail.
bool stillRunning(pid_t child) {
  int status = 0;
  return ::waitpid(child, &status, WNOHANG) == 0;
}

TEST(WebProcessTagTest, signalReachesOnlyTheProcessThatStillCarriesTheTag) {
  pid_t child = taggedChild("zwp-424243");
  ASSERT_GT(child, 0);
  const pid_t us = ::getpid();

  struct Refused {
    const char* name;
    pid_t pid;
    pid_t ancestor;
    const char* tag;
  };
  // The pid rows matter because kill() reads 0 as the caller's own process group and -1 as every
  // process it may signal. Passing either on would hit the test program itself or far more.
  const Refused refused[] = {
      {"another page's tag", child, us, "zwp-424244"},
      {"not our descendant", child, child, "zwp-424243"},
      {"pid 0", 0, us, "zwp-424243"},
      {"negative pid", -1, us, "zwp-424243"},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(WebProcessTag::signalIfMatches("/proc", r.pid, r.ancestor, r.tag, SIGKILL)) << r.name;
    // Checked after each refusal, so a signal that was sent although the call reported failure is
    // pinned to its row.
    EXPECT_TRUE(stillRunning(child)) << r.name;
  }

  auto sent = WebProcessTag::signalIfMatches("/proc", child, us, "zwp-424243", SIGKILL);
  ASSERT_TRUE(sent) << sent.error().localizedDescription();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // WTERMSIG means something only when WIFSIGNALED is true, hence the order of the two.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Reaped: its number names nobody of ours now.
  EXPECT_FALSE(WebProcessTag::signalIfMatches("/proc", child, us, "zwp-424243", SIGKILL));
}

}  // namespace
}  // namespace zorla
