/*
 * Exercises reading, fingerprinting and replacing project files on a real file system, each test
 * in its own temporary folder. A read or a revision query gives a value or a specific error, and
 * the fingerprint it leads to is what a later write takes as its expected revision. A write holds
 * a lock file beside the project while it compares revisions, runs an optional hook, replaces the
 * file and clears leftovers. The tests therefore check the directory entries as well as the
 * returned results.
 */
#include "projectmodel/ProjectFileSafety.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <optional>
#include <set>
#include <vector>

#include "projectmodel/AtomicFile.h"
#include "projectmodel/Uuid.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

namespace pfs = ProjectFileSafety;
using testing::modeOf;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Extending with ftruncate sets the length without writing data, so files near 50 MB cost almost
// no disk space or time, and they read back as zero bytes. A failed ASSERT returns from this
// helper only; the calling test carries on.
void makeSparse(const std::filesystem::path& p, off_t size) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

TEST(ProjectFileSafety, readsARegularFileWhole) {
  TempFolder dir;
  // The explicit length keeps the embedded NUL: 7 bytes of JSON, the NUL, 0xff and 5 bytes of "
  // tail" make 14. Built without it, the string would end after the JSON and prove nothing about
  // binary content.
  std::string bytes("{\"a\":1}\0\xff tail", 14);
  writeFile(dir / "p.ixa", bytes);
  auto r = pfs::readBounded(dir / "p.ixa");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, bytes);
}

TEST(ProjectFileSafety, refusesWhatIsNotAPlainRegularFile) {
  TempFolder dir;
  writeFile(dir / "real.ixa", "{}");
  std::filesystem::create_symlink(dir / "real.ixa", dir / "link.ixa");
  std::filesystem::create_directory(dir / "folder.ixa");
  ASSERT_EQ(::mkfifo((dir / "fifo.ixa").c_str(), 0600), 0);

  struct Case {
    const char* label;
    std::filesystem::path path;
    Error expected;
  };
  // The link is refused with ELOOP although its target is valid, so the final path component must
  // not be followed. Things that open but are no regular file share one error, while a missing
  // file keeps its own errno.
  const std::vector<Case> cases = {
      {"symbolic link to a valid file", dir / "link.ixa", Error::posix(ELOOP)},
      {"missing", dir / "none.ixa", Error::posix(ENOENT)},
      {"directory", dir / "folder.ixa", pfs::notRegularError()},
      {"FIFO", dir / "fifo.ixa", pfs::notRegularError()},
      {"character device", "/dev/null", pfs::notRegularError()},
  };
  for (const auto& c : cases) {
    // A FIFO without a writer would block a plain open or read forever.
    const auto start = std::chrono::steady_clock::now();
    auto r = pfs::readBounded(c.path);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.label;
    ASSERT_FALSE(r.ok()) << c.label;
    EXPECT_EQ(r.error(), c.expected) << c.label;
  }
  EXPECT_EQ(pfs::notRegularError().localizedDescription(),
            "The operation couldn\u2019t be completed. (Choose a regular project file smaller than 50 MB. error 1.)");
}

TEST(ProjectFileSafety, sizeLimitIsInclusiveAt49999999Bytes) {
  TempFolder dir;
  makeSparse(dir / "max.ixa", 49'999'999);
  auto r = pfs::readBounded(dir / "max.ixa");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->size(), 49'999'999u);
  EXPECT_EQ(r->find_first_not_of('\0'), std::string::npos);

  // One byte more than the largest accepted size is enough to be refused.
  makeSparse(dir / "over.ixa", 50'000'000);
  auto over = pfs::readBounded(dir / "over.ixa");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), pfs::notRegularError());
}

TEST(ProjectFileSafety, fingerprintIsLowerCaseSha256) {
  EXPECT_EQ(pfs::fingerprint(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(pfs::fingerprint("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The length of 1 makes this a single NUL byte; a plain "\0" literal would convert to the empty
  // string and hash like the first case.
  EXPECT_EQ(pfs::fingerprint(std::string("\0", 1)),
            "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
}

TEST(ProjectFileSafety, currentRevision) {
  TempFolder dir;
  writeFile(dir / "p.ixa", "abc");
  std::filesystem::create_directory(dir / "d.ixa");
  std::filesystem::create_symlink(dir / "p.ixa", dir / "l.ixa");

  auto present = pfs::current(dir / "p.ixa");
  ASSERT_TRUE(present.ok());
  EXPECT_EQ(*present, pfs::fingerprint("abc"));

  // Absence is a successful answer without a value here, whereas readBounded reports ENOENT. A
  // writer needs that difference to tell a new file from one it could not examine.
  auto missing = pfs::current(dir / "none.ixa");
  ASSERT_TRUE(missing.ok());
  EXPECT_FALSE(missing->has_value());

  auto folder = pfs::current(dir / "d.ixa");
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error(), pfs::notRegularError());

  auto link = pfs::current(dir / "l.ixa");
  ASSERT_FALSE(link.ok());
  EXPECT_EQ(link.error(), Error::posix(ELOOP));
}

TEST(ProjectFileSafety, writeConflictTable) {
  const std::string onDisk = "old", fresh = "new";
  const std::string diskRevision = pfs::fingerprint(onDisk);
  const std::string otherRevision = pfs::fingerprint("something else");
  struct Case {
    const char* label;
    bool fileExists;
    std::optional<std::string> expected;
    bool checkRevision;
    pfs::WriteResult result;
  };
  // With checking on, a write goes through only if the expected revision matches the disk, where
  // no value means that no file may exist. A conflict carries the revision actually found, or none
  // if the file is absent, and is an ok result rather than an error. With checking off, the
  // expected revision has no influence, as the mismatching otherRevision shows.
  const std::vector<Case> cases = {
      {"new file, nothing expected", false, std::nullopt, true, pfs::WriteResult::written()},
      {"new file, a revision expected", false, otherRevision, true, pfs::WriteResult::conflict(std::nullopt)},
      {"file present, nothing expected", true, std::nullopt, true, pfs::WriteResult::conflict(diskRevision)},
      {"file present, its revision expected", true, diskRevision, true, pfs::WriteResult::written()},
      {"file present, another revision expected", true, otherRevision, true,
       pfs::WriteResult::conflict(diskRevision)},
      {"unchecked over a file", true, otherRevision, false, pfs::WriteResult::written()},
      {"unchecked, nothing expected", true, std::nullopt, false, pfs::WriteResult::written()},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps the listing below free of entries from earlier rows.
    TempFolder dir;
    const auto target = dir / "Plan.ixa";
    if (c.fileExists) writeFile(target, onDisk);
    auto r = pfs::write(fresh, target, c.expected, c.checkRevision);
    ASSERT_TRUE(r.ok()) << c.label;
    EXPECT_EQ(*r, c.result) << c.label;
    if (c.result.isWritten()) {
      EXPECT_EQ(readFile(target), fresh) << c.label;
    } else {
      // A conflict must leave the target as it was: not created if absent, not altered if present.
      EXPECT_EQ(std::filesystem::exists(target), c.fileExists) << c.label;
      if (c.fileExists) {
        EXPECT_EQ(readFile(target), onDisk) << c.label;
      }
    }
    // No lock and no temporary file is left behind.
    const std::set<std::string> expectedEntries =
        c.fileExists || c.result.isWritten() ? std::set<std::string>{"Plan.ixa"} : std::set<std::string>{};
    EXPECT_EQ(dir.entries(), expectedEntries) << c.label;
  }
}

TEST(ProjectFileSafety, holdsAPrivateLockNamingThisProcessDuringTheWrite) {
  TempFolder dir;
  const auto target = dir / "Plan.ixa";
  const auto lock = dir / "Plan.ixa.tessaron-mcp.lock";
  EXPECT_EQ(pfs::lockPath(target), lock);
  writeFile(target, "old");

  std::optional<std::string> lockContent;
  mode_t lockMode = 0;
  std::string projectDuringHook;
  // The hook runs while the lock is held and before the target is replaced, so it can observe a
  // state that is gone once write returns. It stores what it sees, and the checks follow
  // afterwards.
  auto r = pfs::write("new", target, pfs::fingerprint("old"), true, [&] {
    lockContent = readFile(lock);
    lockMode = testing::modeOf(lock);
    projectDuringHook = readFile(target);
  });
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->isWritten());
  EXPECT_EQ(lockContent, "{\"pid\":" + std::to_string(::getpid()) + ",\"writer\":\"Zorla\"}");
  EXPECT_EQ(lockMode, 0600u);
  EXPECT_EQ(projectDuringHook, "old");
  // symlink_status examines the entry itself, so even a dangling link left at the lock path would
  // count as existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(lock)));
  EXPECT_EQ(readFile(target), "new");
}

TEST(ProjectFileSafety, anythingAtTheLockPathMeansTheLockIsHeld) {
  struct Case {
    const char* label;
    // The lambdas below capture nothing, which lets them convert to this plain function pointer;
    // anything they need must arrive through the two parameters.
    void (*make)(const std::filesystem::path& lock, const std::filesystem::path& folder);
  };
  const std::vector<Case> cases = {
      {"lock file", [](const auto& lock, const auto&) { writeFile(lock, "{\"pid\":1,\"writer\":\"tool\"}"); }},
      {"symbolic link to a file",
       [](const auto& lock, const auto& folder) {
         writeFile(folder / "elsewhere", "x");
         std::filesystem::create_symlink(folder / "elsewhere", lock);
       }},
      {"dangling symbolic link",
       [](const auto& lock, const auto& folder) { std::filesystem::create_symlink(folder / "nowhere", lock); }},
      {"directory", [](const auto& lock, const auto&) { std::filesystem::create_directory(lock); }},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const auto target = dir / "Plan.ixa";
    const auto lock = pfs::lockPath(target);
    writeFile(target, "old");
    c.make(lock, dir.path());
    const auto before = std::filesystem::symlink_status(lock).type();
    // Only a regular lock file has its bytes recorded. For links and directories the string stays
    // empty and the content comparison further down is skipped, leaving the type check to cover
    // them.
    const std::string lockBytes = std::filesystem::is_regular_file(std::filesystem::symlink_status(lock))
                                      ? readFile(lock)
                                      : std::string();

    // Turning the revision check off must not bypass the lock, so both modes have to fail in the
    // same way.
    for (bool check : {true, false}) {
      auto r = pfs::write("new", target, pfs::fingerprint("old"), check);
      ASSERT_FALSE(r.ok()) << c.label;
      EXPECT_EQ(r.error(), pfs::lockHeldError()) << c.label;
    }
    EXPECT_EQ(std::filesystem::symlink_status(lock).type(), before) << c.label;
    if (!lockBytes.empty()) {
      EXPECT_EQ(readFile(lock), lockBytes) << c.label;
    }
    // For the dangling link, creating the lock through the link would have made this file appear.
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << c.label;
    EXPECT_EQ(readFile(target), "old") << c.label;
  }
  EXPECT_EQ(pfs::lockHeldError().code, 3);
}

TEST(ProjectFileSafety, aLockReplacedDuringTheWriteIsNotDeleted) {
  TempFolder dir;
  const auto target = dir / "Plan.ixa";
  const auto lock = pfs::lockPath(target);
  const std::string theirs = "{\"pid\":99,\"writer\":\"tool\"}";
  // The hook swaps the lock for another writer's while the write is under way. The write still
  // completes, but releasing the lock must depend on more than its path, or it would delete a lock
  // that belongs to someone else. No revision is expected because the target does not exist yet.
  auto r = pfs::write("new", target, std::nullopt, true, [&] {
    std::filesystem::remove(lock);
    writeFile(lock, theirs);
  });
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->isWritten());
  EXPECT_EQ(readFile(lock), theirs);
  EXPECT_EQ(readFile(target), "new");
}

TEST(ProjectFileSafety, failuresPassThroughAndRemoveTheLock) {
  TempFolder dir;
  // The project path became a symbolic link: the revision check fails.
  writeFile(dir / "real.ixa", "real");
  std::filesystem::create_symlink(dir / "real.ixa", dir / "link.ixa");
  auto linked = pfs::write("new", dir / "link.ixa", std::nullopt, true);
  ASSERT_FALSE(linked.ok());
  EXPECT_EQ(linked.error(), Error::posix(ELOOP));
  EXPECT_EQ(readFile(dir / "real.ixa"), "real");
  // The link must still be a link, and the file behind it unchanged: a refused write neither
  // replaces the link nor writes through it.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ixa"));

  // A file over the limit cannot be fingerprinted.
  makeSparse(dir / "big.ixa", 50'000'000);
  auto big = pfs::write("new", dir / "big.ixa", std::nullopt, true);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error(), pfs::notRegularError());
  EXPECT_EQ(std::filesystem::file_size(dir / "big.ixa"), 50'000'000u);

  // The replacement itself fails: a directory cannot be renamed over.
  std::filesystem::create_directory(dir / "folder.ixa");
  writeFile(dir / "folder.ixa" / "inside", "x");
  // Checking is off because the revision check would already refuse a directory; this way the
  // failure comes from the replacement step, after the lock was taken.
  auto folder = pfs::write("new", dir / "folder.ixa", std::nullopt, false);
  ASSERT_FALSE(folder.ok());
  EXPECT_EQ(folder.error().domain, Error::posixDomain);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ixa"));

  // Missing folder: the lock cannot be created.
  auto nowhere = pfs::write("new", dir / "missing" / "p.ixa", std::nullopt, false);
  ASSERT_FALSE(nowhere.ok());
  EXPECT_EQ(nowhere.error(), Error::posix(ENOENT));

  // Nothing of ours is left: no lock, no temporary file.
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"real.ixa", "link.ixa", "big.ixa", "folder.ixa"}));
}

TEST(ProjectFileSafety, aWriteRemovesItsProjectsLeftoverTemporaryFilesAndNothingElse) {
  TempFolder dir;
  const auto target = dir / "Plan.ixa";
  writeFile(target, "old");
  // Most names below share this UUID, so each kept name differs from a real leftover in one
  // respect: an extra infix, another project name, a shortened name, lower-case digits, a suffix
  // after .tmp, a UUID one character short, or no leading dot.
  const std::string uuid = Uuid::random();
  auto lower = uuid;
  // The cast to unsigned char matters because tolower is undefined for negative values other than
  // EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::vector<std::string> leftovers = {".Plan.ixa." + uuid + ".tmp", ".Plan.ixa." + Uuid::random() + ".tmp"};
  const std::vector<std::string> kept = {
      ".Plan.ixa.tessaron-live.json." + uuid + ".tmp",  // the live-context sidecar's
      ".Other.ixa." + uuid + ".tmp",                    // another project's
      ".Plan.ix." + uuid + ".tmp",
      ".Plan.ixa." + lower + ".tmp",
      ".Plan.ixa." + uuid + ".tmp.keep",
      ".Plan.ixa." + uuid.substr(1) + ".tmp",
      "Plan.ixa." + uuid + ".tmp",
      "notes.txt",
  };
  for (const auto& name : leftovers) writeFile(dir / name, std::string(4096, 'x'));
  for (const auto& name : kept) writeFile(dir / name, "keep");
  // Entries named like leftovers that are no regular files stay too.
  const std::string folderName = ".Plan.ixa." + Uuid::random() + ".tmp";
  const std::string linkName = ".Plan.ixa." + Uuid::random() + ".tmp";
  std::filesystem::create_directory(dir / folderName);
  // The link has a leftover's name but points to a kept file, so the final content check also
  // shows that cleanup did not act on the link's target.
  std::filesystem::create_symlink(dir / "notes.txt", dir / linkName);

  // Without the lock nothing may be cleaned up: the holder may be mid-write.
  writeFile(pfs::lockPath(target), "{}");
  ASSERT_FALSE(pfs::write("new", target, std::nullopt, false).ok());
  for (const auto& name : leftovers) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
  std::filesystem::remove(pfs::lockPath(target));

  auto r = pfs::write("new", target, pfs::fingerprint("old"), true);
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r->isWritten());
  // What must remain is every kept name, the project, and the directory and link that merely look
  // like leftovers. The leftovers are missing from this set, so one that survives makes the
  // comparison fail.
  std::set<std::string> expected(kept.begin(), kept.end());
  expected.insert({"Plan.ixa", folderName, linkName});
  EXPECT_EQ(dir.entries(), expected);
  for (const auto& name : kept) EXPECT_EQ(readFile(dir / name), "keep") << name;
}

TEST(ProjectFileSafety, writersKilledMidSaveLeaveNothingAfterTheNextSave) {
  TempFolder dir;
  const auto target = dir / "Plan.ixa";
  // Each content is one repeated letter, 2,000,000 times, so a truncated or mixed file equals
  // neither string. The size also widens the time in which a kill can land inside a write.
  const std::string a(2'000'000, 'a');
  const std::string b(2'000'000, 'b');
  writeFile(target, a);
  // The pause before the kill varies with the round to hit different points of a save: round 0
  // waits 2000 microseconds, and round 9 waits 2000 + 15993 % 15000 = 2993. It stays below 17000.
  for (int round = 0; round < 20; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child loops until it is killed and so never returns into the test framework, where it
      // would run the remaining tests a second time. It alternates the contents, starting with b.
      for (int i = 0;; ++i) (void)pfs::write(i % 2 ? a : b, target, std::nullopt, false);
    }
    ::usleep(static_cast<useconds_t>(2000 + (round * 1777) % 15000));
    ::kill(child, SIGKILL);
    int status = 0;
    // Waiting for the child ensures that no writer is still running when the lock is removed and
    // the file is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The dead writer's lock stays, as it must; a person would remove it.
    std::filesystem::remove(pfs::lockPath(target));
    const std::string now = readFile(target);
    EXPECT_TRUE(now == a || now == b) << "torn at round " << round;
  }
  // A single successful write has to clear whatever temporary files all the killed writers left.
  ASSERT_TRUE(pfs::write("final", target, std::nullopt, false).ok());
  EXPECT_EQ(dir.entries(), std::set<std::string>{"Plan.ixa"});
  EXPECT_EQ(readFile(target), "final");
}

}  // namespace
}  // namespace zorla
