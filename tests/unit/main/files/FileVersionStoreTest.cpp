/*
 * Checks a store that keeps earlier versions of a project file as private copies. Adding a version
 * reads the project under the same limits as any project read, then copies it into a folder found
 * from the project's path. The tests look at the files on disk directly, for content, mode, time
 * and order. They also use links, folders and missing files to show that a refused version leaves
 * nothing behind.
 */
#include "main/files/FileVersionStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include <cerrno>

#include "projectmodel/ProjectFileSafety.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// A folder that is missing or unreadable gives an empty list, not an exception. Sorting by name
// yields the recording order only because the store's file names sort that way, which the first
// test relies on.
std::vector<fs::path> versionsIn(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(FileVersionStoreTest, keepsPrivateCopiesWithTheProjectsModificationTimeInRecordingOrder) {
  TempFolder dir;
  auto project = dir / "Board.ixa";
  writeFile(project, "first");
  // The first entry leaves the access time alone and the second sets the modification time. The
  // 123 milliseconds show whether the copy keeps the fraction of a second as well.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), times, 0), 0);
  // None of these folders exist yet, so the store must create the whole chain, and the parent is
  // checked for mode 0700 too.
  FileVersionStore store(dir / "data" / "zorla" / ".DocumentRevisions-V100");
  ASSERT_TRUE(store.addVersion(project));
  writeFile(project, "second");
  ASSERT_TRUE(store.addVersion(project));

  auto folder = store.folderFor(project);
  // The folder depends on the project's path, not its content, so both versions land in the same
  // one.
  EXPECT_EQ(folder.filename(), ProjectFileSafety::fingerprint(project.string()));
  auto versions = versionsIn(folder);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(readFile(versions[0]), "first");
  EXPECT_EQ(readFile(versions[1]), "second");
  EXPECT_EQ(modeOf(versions[0]), 0600u);
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(dir / "data" / "zorla"), 0700u);
  struct stat st {};
  ASSERT_EQ(::stat(versions[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123'000'000);
  EXPECT_EQ(readFile(project), "second") << "the project itself is only read";
}

TEST(FileVersionStoreTest, refusesWhatABoundedProjectReadRefuses) {
  TempFolder dir;
  writeFile(dir / "Real.ixa", "content");
  fs::create_symlink(dir / "Real.ixa", dir / "Link.ixa");
  fs::create_directory(dir / "Folder.ixa");
  FileVersionStore store(dir / "store");
  auto link = store.addVersion(dir / "Link.ixa");
  ASSERT_FALSE(link);
  // ELOOP shows that the link itself was refused; its target is a readable project that would
  // otherwise have been copied.
  EXPECT_TRUE(link.error().isPosix(ELOOP));
  auto missing = store.addVersion(dir / "Missing.ixa");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().isPosix(ENOENT));
  auto folder = store.addVersion(dir / "Folder.ixa");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), ProjectFileSafety::notRegularError());
  // The project is read before any folder is made, so three refusals leave no store at all.
  EXPECT_FALSE(fs::exists(dir / "store"));
}

TEST(FileVersionStoreTest, neverWritesThroughALinkedVersionFolder) {
  TempFolder dir;
  auto project = dir / "Board.ixa";
  writeFile(project, "content");
  FileVersionStore store(dir / "store");
  fs::create_directories(dir / "store");
  fs::create_directory(dir / "elsewhere");
  // The link sits exactly where the store would put this project's versions and leads to a real,
  // writable folder. Following it would succeed, so the ENOTDIR and the empty target show that it
  // was not followed.
  fs::create_directory_symlink(dir / "elsewhere", store.folderFor(project));
  auto added = store.addVersion(project);
  ASSERT_FALSE(added);
  EXPECT_TRUE(added.error().isPosix(ENOTDIR));
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(FileVersionStoreTest, standardLocationFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the pointer; saved is later tested only for null.
  std::string restore = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(FileVersionStore::standardLocation(), fs::path("/xdg/data/zorla/.DocumentRevisions-V100"));
  if (saved) {
    ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
}  // namespace zorla
