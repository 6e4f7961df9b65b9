// Leftover share and drag folders of processes that are gone, over real
// folders: what is removed, what is never touched, and the records.
#include "main/delivery/LeftoverFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "main/delivery/ShareFolder.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A process id that was just freed.
pid_t deadPid() {
  pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of buffers that the child inherited from the
  // test program.
  if (child == 0) ::_exit(0);
  // Waiting for the child is what frees its id; until then it remains as a zombie and would still
  // be found.
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// A process that is certainly running and is not this one. A start of 0 means that it could not be
// read, which the test using it rules out first.
LeftoverFolders::Process parent() {
  auto start = LeftoverFolders::startTime(::getppid());
  return {::getppid(), start && *start ? **start : 0};
}

// Three separate folders: `tmp` is the one being cleaned, `records` says which process held what,
// and `outside` holds things that must survive.
class LeftoverFoldersTest : public ::testing::Test {
 protected:
  // A share folder holding one file, as a share leaves it.
  fs::path leftover(const std::string& name) {
    auto folder = tmp / name;
    fs::create_directory(folder);
    testing::writeFile(folder / "Poster.png", "png");
    return folder;
  }
  fs::path record(const std::string& file, const LeftoverFolders::Record& r) {
    // Written with the code's own format(), so the clean-up reads what a real process would have
    // left.
    return testing::writeFile(records / file, LeftoverFolders::format(r));
  }

  TempFolder tmp;
  TempFolder records;
  TempFolder outside;
};

TEST_F(LeftoverFoldersTest, onlyTheFoldersOfProcessesThatAreGoneAreRemoved) {
  const auto me = LeftoverFolders::self();
  // The process id alone does not identify a process, since ids are reused; the start time is the
  // other half and has to be known here.
  ASSERT_NE(me.start, 0u);
  struct Case {
    const char* name;
    LeftoverFolders::Process process;
    bool removed;
  };
  // The second row has a live id but another start time, so the recorded process is gone even
  // though the id is in use.
  const std::array<Case, 4> cases = {{
      {"a process that has ended", {deadPid(), 12345}, true},
      {"an id now used by a process started later", {me.pid, me.start + 1}, true},
      {"a running process", parent(), false},
      {"this process", me, false},
  }};
  ASSERT_NE(cases[2].process.start, 0u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row's index goes into the name because folders of running processes stay behind: row 2
    // leaves "zorla-share-2" while row 3 makes "zorla-share-3".
    auto share = leftover("zorla-share-" + std::to_string(&c - cases.data()));
    auto drag = leftover("zorla-drag-" + std::to_string(&c - cases.data()));
    auto file = record("case.record", {c.process, {share, drag}});
    auto removed = LeftoverFolders::removeLeftovers(records.path(), tmp.path());
    EXPECT_EQ(!fs::exists(share), c.removed);
    EXPECT_EQ(!fs::exists(drag), c.removed);
    EXPECT_EQ(!fs::exists(file), c.removed);
    // Two when removed: the share and the drag folder. The record is deleted too but not reported.
    EXPECT_EQ(removed.size(), c.removed ? 2u : 0u);
    // For the rows already cleaned up this finds nothing and just returns false.
    fs::remove(file);
  }
}

TEST_F(LeftoverFoldersTest, linksAreNeverFollowedAndOnlyTheTemporaryFolderIsCleaned) {
  const LeftoverFolders::Process gone{deadPid(), 1};
  auto precious = testing::writeFile(outside / "precious.txt", "keep");
  fs::create_directory(outside / "inner");
  testing::writeFile(outside / "inner" / "deep.txt", "keep");
  // Links inside a leftover folder go with it; what they point at stays.
  auto share = leftover("zorla-share-links");
  fs::create_symlink(precious, share / "file-link");
  fs::create_symlink(outside / "inner", share / "folder-link");
  // A leftover that is itself a link to a folder elsewhere.
  fs::create_directory_symlink(outside.path(), tmp / "zorla-share-planted");
  // Folders outside the temporary folder, one through "..".
  auto elsewhere = outside / "zorla-share-elsewhere";
  fs::create_directory(elsewhere);
  // The last path begins with the temporary folder's own path, so comparing the beginning of the
  // text would accept it; the ".." is what leads out.
  record("gone.record", {gone, {share, tmp / "zorla-share-planted", elsewhere,
                                tmp.path() / ".." / outside.path().filename() / "zorla-share-elsewhere"}});
  // A record that is a link to a record elsewhere is not read.
  auto hidden = leftover("zorla-drag-behind-link");
  // The record names a dead process and a properly named folder, so `hidden` would be removed if
  // the link to it were read.
  auto real = testing::writeFile(outside / "real.record", LeftoverFolders::format({gone, {hidden}}));
  fs::create_symlink(real, records / "linked.record");
  // Not a folder of ours by name.
  auto foreign = leftover("photos");
  record("foreign.record", {gone, {foreign}});

  auto removed = LeftoverFolders::removeLeftovers(records.path(), tmp.path());

  EXPECT_EQ(removed, std::vector<fs::path>{share});
  // symlink_status looks at the path itself, so a link left in its place would also be noticed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(share)));
  EXPECT_EQ(testing::readFile(precious), "keep");
  EXPECT_EQ(testing::readFile(outside / "inner" / "deep.txt"), "keep");
  EXPECT_TRUE(fs::is_symlink(tmp / "zorla-share-planted"));
  EXPECT_TRUE(fs::exists(outside / "real.record"));
  EXPECT_TRUE(fs::exists(elsewhere));
  EXPECT_TRUE(fs::exists(hidden));
  EXPECT_TRUE(fs::exists(foreign / "Poster.png"));
  // What is still there stays recorded; the link never was read as a record.
  auto kept = LeftoverFolders::parse(testing::readFile(records / "gone.record"));
  ASSERT_TRUE(kept);
  // Four folders were recorded and one was removed, which leaves three.
  EXPECT_EQ(kept->folders.size(), 3u);
  EXPECT_TRUE(fs::is_symlink(records / "linked.record"));
}

TEST_F(LeftoverFoldersTest, aRecordReadsBackAndAnythingElseIsNoRecord) {
  LeftoverFolders::Record r{{4321, 987654321}, {"/tmp/zorla-share-a", "/tmp/zorla-drag-b"}};
  auto back = LeftoverFolders::parse(LeftoverFolders::format(r));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->process, r.process);
  EXPECT_EQ(back->folders, r.folders);

  // One defect in each: empty text, another version, process id 0, a start that is no number, a
  // relative path, a missing last line feed, an unknown word and no process line. Without its line
  // feed a path may have been cut short and name a different folder.
  const std::array<const char*, 8> bad = {
      "",
      "zorla-folders 2\nprocess 1 2\n",
      "zorla-folders 1\nprocess 0 2\n",
      "zorla-folders 1\nprocess 12 x\n",
      "zorla-folders 1\nprocess 12 3\nfolder relative/zorla-share-a\n",
      "zorla-folders 1\nprocess 12 3\nfolder /tmp/zorla-share-a",
      "zorla-folders 1\nprocess 12 3\nremove /tmp/zorla-share-a\n",
      "zorla-folders 1\n",
  };
  for (const char* text : bad) EXPECT_FALSE(LeftoverFolders::parse(text)) << text;
}

TEST_F(LeftoverFoldersTest, theStartTimeIsReadPastAProcessNameWithParenthesesAndSpaces) {
  auto before = LeftoverFolders::startTime(::getpid());
  ASSERT_TRUE(before && *before);
  // 16 bytes is the size of a Linux thread name, its closing zero included.
  std::array<char, 16> name{};
  ::prctl(PR_GET_NAME, name.data());
  ::prctl(PR_SET_NAME, "a) 1 2 ) b");
  // Read while the odd name is set; the old name is put back before the assertion, which could
  // leave the test early.
  auto after = LeftoverFolders::startTime(::getpid());
  ::prctl(PR_SET_NAME, name.data());
  ASSERT_TRUE(after && *after);
  EXPECT_EQ(**after, **before);
  auto none = LeftoverFolders::startTime(deadPid());
  // The outer optional holds a value, so the lookup worked; the empty inner one says that no such
  // process exists.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST_F(LeftoverFoldersTest, aRunningProcessRecordsTheFoldersItHoldsPrivately) {
  const char* old = std::getenv("TMPDIR");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  ::setenv("TMPDIR", tmp.path().c_str(), 1);
  // Not created by the test, so the 0700 checked below comes from the code.
  const auto folder = records / "zorla";
  LeftoverFolders::start(folder);
  // Creating the folder is enough to record it; nothing here writes to the record.
  auto share = ShareFolder::create(tmp.path());
  ASSERT_TRUE(share);
  // Named after id and start time together, so a later process with the same id gets a file of its
  // own.
  const auto file = folder / (std::to_string(::getpid()) + "-" + std::to_string(LeftoverFolders::self().start) + ".record");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  auto written = LeftoverFolders::parse(testing::readFile(file));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->process, LeftoverFolders::self());
  EXPECT_EQ(written->folders, std::vector<fs::path>{*share});
  // This process's own folders survive a clean-up started meanwhile.
  EXPECT_TRUE(LeftoverFolders::removeLeftovers(folder, tmp.path()).empty());
  EXPECT_TRUE(fs::exists(*share));
  // Removed, the folder leaves the record, and an empty record goes.
  EXPECT_TRUE(ShareFolder::remove(*share));
  EXPECT_FALSE(fs::exists(file));
  // start() and stop() act on the process and not on an object, so recording has to end before
  // other tests run.
  LeftoverFolders::stop();
  if (saved) {
    ::setenv("TMPDIR", saved->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace zorla
