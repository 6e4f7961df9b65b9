/*
 * Runs AtomicFile::write against real files in a temporary folder and checks what is left
 * afterwards: the content, the permission bits and the folder's entries. Successful writes cover a
 * new file, an existing one and a symbolic link. Failed writes must report the system's error and
 * leave the folder as it was. The entry lists are compared whole, so a leftover temporary file
 * would show up as an extra name.
 */
#include "projectmodel/AtomicFile.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "projectmodel/Uuid.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

using testing::modeOf;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Sets the umask for one scope and puts the old one back, even when an ASSERT leaves the test
// early. The umask belongs to the whole process, so a leaked one would change the modes of files
// made by later tests.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : old_(::umask(mask)) {}
  ~UmaskScope() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, createsANewFileWithTheUmaskAppliedAndLeavesNoTemporaryFile) {
  TempFolder dir;
  UmaskScope mask(027);
  EXPECT_EQ(AtomicFile::currentUmask(), 027u);
  ASSERT_TRUE(AtomicFile::write("hello", dir / "a.txt").ok());
  EXPECT_EQ(readFile(dir / "a.txt"), "hello");
  // 0666 with the bits of 027 taken away is 0640.
  EXPECT_EQ(modeOf(dir / "a.txt"), 0640u);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.txt"});
}

TEST(AtomicFile, keepsTheModeOfTheReplacedFileUnlessOneIsGiven) {
  TempFolder dir;
  writeFile(dir / "a.txt", "old");
  // 0604 is not what a common umask gives (022 would make 0644), so finding it again shows that
  // the old mode was carried over.
  ASSERT_EQ(::chmod((dir / "a.txt").c_str(), 0604), 0);
  ASSERT_TRUE(AtomicFile::write("new", dir / "a.txt").ok());
  EXPECT_EQ(readFile(dir / "a.txt"), "new");
  EXPECT_EQ(modeOf(dir / "a.txt"), 0604u);

  ASSERT_TRUE(AtomicFile::write("private", dir / "a.txt", {.mode = 0600}).ok());
  EXPECT_EQ(modeOf(dir / "a.txt"), 0600u);
  EXPECT_EQ(readFile(dir / "a.txt"), "private");
}

TEST(AtomicFile, replacesASymbolicLinkInsteadOfWritingThroughIt) {
  TempFolder dir;
  writeFile(dir / "target.txt", "target");
  std::filesystem::create_symlink(dir / "target.txt", dir / "link.txt");
  ASSERT_TRUE(AtomicFile::write("new", dir / "link.txt").ok());
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "link.txt"));
  EXPECT_EQ(readFile(dir / "link.txt"), "new");
  EXPECT_EQ(readFile(dir / "target.txt"), "target");
}

TEST(AtomicFile, failureLeavesTheTargetAndNoTemporaryFile) {
  TempFolder dir;
  // A folder that is not empty cannot be replaced by renaming a file onto it, so this write has to
  // fail.
  std::filesystem::create_directory(dir / "busy");
  writeFile(dir / "busy" / "x", "x");
  auto r = AtomicFile::write("new", dir / "busy");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().domain, Error::posixDomain);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"busy"});

  auto missing = AtomicFile::write("new", dir / "no" / "file");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), Error::posix(ENOENT));
}

TEST(AtomicFile, temporaryNameIsHiddenAndCarriesTheUuid) {
  const std::string uuid = Uuid::random();
  EXPECT_EQ(AtomicFile::temporaryName("Board.ixa.tessaron-live.json", uuid),
            ".Board.ixa.tessaron-live.json." + uuid + ".tmp");
}

}  // namespace
}  // namespace zorla
