/*
 * Exercises the store of earlier file versions on real files in a temporary folder. Adding a
 * version reads the project, skips bytes equal to the newest copy, writes a private copy into a
 * folder named after the project's path, and then thins older copies. Listing returns those copies
 * oldest first, and a generation number changes whenever the list does, so callers can tell when
 * theirs is out of date. Ages come from a clock passed to the store, which lets the tests move
 * through days without waiting.
 */
#include "main/versions/FileVersionStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "projectmodel/ProjectFileSafety.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

namespace fs = std::filesystem;
using testing::modeOf;
using testing::readFile;
using testing::TempFolder;
using testing::writeFile;

// Reads the folder directly instead of asking the store, so the files on disk are checked
// independently. Sorting by name gives recording order, because that is how the store's names
// sort. A folder that cannot be opened gives an empty list through the error code.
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
  // UTIME_OMIT leaves the access time alone and only the modification time is set. This has to
  // follow the write, which would otherwise replace it with the current time.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'000'000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), times, 0), 0);
  FileVersionStore store(dir / "data" / "zorla" / ".DocumentRevisions-V100");
  ASSERT_TRUE(store.addVersion(project));
  writeFile(project, "second");
  ASSERT_TRUE(store.addVersion(project));

  auto folder = store.folderFor(project);
  // The folder name is derived from the path's text, not from the contents, so both versions land
  // in the same folder although their bytes differ.
  EXPECT_EQ(folder.filename(), ProjectFileSafety::fingerprint(project.string()));
  auto versions = versionsIn(folder);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(readFile(versions[0]), "first");
  EXPECT_EQ(readFile(versions[1]), "second");
  EXPECT_EQ(modeOf(versions[0]), 0600u);
  EXPECT_EQ(modeOf(folder), 0700u);
  // Folders created on the way to the store are private too, not just the innermost one.
  EXPECT_EQ(modeOf(dir / "data" / "zorla"), 0700u);
  struct stat st {};
  ASSERT_EQ(::stat(versions[0].c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
  // The copy carries the project's time down to the nanosecond field, so a version shows when its
  // contents were saved rather than when they were copied.
  EXPECT_EQ(st.st_mtim.tv_nsec, 123'000'000);
  EXPECT_EQ(readFile(project), "second") << "the project itself is only read";
}

// Each refusal keeps its own error: a link gives ELOOP even though its target is a regular file, a
// missing file gives ENOENT, and a folder gives the error for files that are not regular.
TEST(FileVersionStoreTest, refusesWhatABoundedProjectReadRefuses) {
  TempFolder dir;
  writeFile(dir / "Real.ixa", "content");
  fs::create_symlink(dir / "Real.ixa", dir / "Link.ixa");
  fs::create_directory(dir / "Folder.ixa");
  FileVersionStore store(dir / "store");
  auto link = store.addVersion(dir / "Link.ixa");
  ASSERT_FALSE(link);
  EXPECT_TRUE(link.error().isPosix(ELOOP));
  auto missing = store.addVersion(dir / "Missing.ixa");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().isPosix(ENOENT));
  auto folder = store.addVersion(dir / "Folder.ixa");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), ProjectFileSafety::notRegularError());
  // The project is read before any folder is made, so a refused call leaves nothing on disk.
  EXPECT_FALSE(fs::exists(dir / "store"));
}

TEST(FileVersionStoreTest, neverWritesThroughALinkedVersionFolder) {
  TempFolder dir;
  auto project = dir / "Board.ixa";
  writeFile(project, "content");
  FileVersionStore store(dir / "store");
  // The store's folder is made here first, so that the project's version folder can be put in
  // place as a link before the store would create it.
  fs::create_directories(dir / "store");
  fs::create_directory(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", store.folderFor(project));
  auto added = store.addVersion(project);
  ASSERT_FALSE(added);
  // The link does lead to a directory, but the store does not follow it and reports ENOTDIR.
  EXPECT_TRUE(added.error().isPosix(ENOTDIR));
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

TEST(FileVersionStoreTest, standardLocationFollowsXdgDataHome) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Keeps a copy of the value, because setenv may invalidate what getenv returned; the flag for
  // putting it back is whether the pointer was null.
  std::string restore = saved ? saved : "";
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(FileVersionStore::standardLocation(), fs::path("/xdg/data/zorla/.DocumentRevisions-V100"));
  if (saved) {
    ::setenv("XDG_DATA_HOME", restore.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

using Clock = std::chrono::system_clock;
using std::chrono::hours;

// A clock the test moves.
struct TestClock {
  Clock::time_point now = Clock::time_point(std::chrono::seconds(1'800'000'000));
  FileVersionStore::Clock function() {
    // The returned function reads now through this object at each call, so moving now also affects
    // a store built earlier. The clock must therefore outlive the store and stay at its address.
    return [this] { return now; };
  }
};

TEST(FileVersionStoreTest, listsItsOwnRegularCopiesOldestFirstWithTheirDates) {
  TempFolder dir;
  auto project = dir / "Board.ixa";
  TestClock clock;
  FileVersionStore store(dir / ".DocumentRevisions-V100", clock.function());
  EXPECT_TRUE(store.versions(project).empty()) << "no folder yet";
  // A generation can be asked for before anything is kept; adding the first version must then
  // change it.
  const std::uint64_t before = store.generation(project);

  writeFile(project, "first");
  const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, project.c_str(), times, 0), 0);
  ASSERT_TRUE(store.addVersion(project));
  EXPECT_NE(store.generation(project), before);
  // One minute apart on the store's clock, so the two copies are recorded at different times and
  // both fall within the last day.
  clock.now += std::chrono::minutes(1);
  writeFile(project, "second");
  ASSERT_TRUE(store.addVersion(project));

  // Entries nobody should list: a link with a name the store would give, a
  // folder, a stray file and a temporary one.
  auto folder = store.folderFor(project);
  writeFile(dir / "secret", "not a project");
  fs::create_symlink(dir / "secret", folder / "00000000000000000001-abcdef12.ixa");
  fs::create_directory(folder / "00000000000000000002-abcdef12.ixa");
  writeFile(folder / "notes.txt", "x");
  writeFile(folder / ".00000000000000000003-abcdef12.ixa.tmp", "x");

  auto versions = store.versions(project);
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(readFile(versions[0].file), "first");
  EXPECT_EQ(readFile(versions[1].file), "second");
  ASSERT_TRUE(versions[0].modified);
  // The date is the project's own modification time and not the store's clock, which stands at
  // 1'800'000'000 seconds here.
  EXPECT_EQ(*versions[0].modified, Clock::time_point(std::chrono::seconds(1'700'000'000)) + std::chrono::nanoseconds(5));
  EXPECT_NE(versions[0].file.string().find(".DocumentRevisions-V100"), std::string::npos);
  EXPECT_TRUE(store.versions(dir / "Other.ixa").empty());
}

TEST(FileVersionStoreTest, removeOtherVersionsForgetsTheCopiesButNotWhatALinkPointsAt) {
  TempFolder dir;
  auto project = writeFile(dir / "Board.ixa", "content");
  FileVersionStore store(dir / "store");
  ASSERT_TRUE(store.removeOtherVersions(project)) << "nothing kept yet is not an error";
  ASSERT_TRUE(store.addVersion(project));
  // The bytes equal the newest copy, so this call succeeds without keeping a second one.
  ASSERT_TRUE(store.addVersion(project));
  writeFile(dir / "keep", "kept");
  // Put inside the version folder so that removal meets it: the link itself must go, the file it
  // points at must stay.
  fs::create_symlink(dir / "keep", store.folderFor(project) / "link");
  const auto generation = store.generation(project);

  ASSERT_TRUE(store.removeOtherVersions(project));
  EXPECT_TRUE(store.versions(project).empty());
  EXPECT_FALSE(fs::exists(store.folderFor(project)));
  EXPECT_EQ(readFile(dir / "keep"), "kept");
  EXPECT_EQ(readFile(project), "content");
  EXPECT_NE(store.generation(project), generation);
}

// thin only decides: it takes the copies oldest first with their times and sizes and returns one
// flag per copy, true for those to delete. No files are needed, so sizes of hundreds of megabytes
// cost nothing.
TEST(FileVersionStoreTest, thinningKeepsADayWholeThenDailyThenWeeklyWithinTheByteBudget) {
  const Clock::time_point now(std::chrono::seconds(1'800'000'000));
  const auto at = [&](double hoursAgo) {
    return now - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::ratio<3600>>(hoursAgo));
  };
  constexpr std::uintmax_t small = 1000;
  // Three of these make 1200 MiB, which is over the budget, and two make 800 MiB, which fits. One
  // of these with two of the 300 MiB size makes 1000 MiB and still fits.
  constexpr std::uintmax_t big = 400ull << 20;
  constexpr std::uintmax_t mid = 300ull << 20;
  struct Case {
    const char* name;
    // Oldest recorded first.
    std::vector<FileVersionStore::Kept> copies;
    std::vector<bool> removed;
  };
  // Ages count back from now: 47, 40 and 30 hours all lie in the second day back, so only the
  // 30-hour copy stays. At 45 and 44 days two copies share a week and the older goes, while 29
  // days is still under the daily rule. In the last case the 30-hour copy goes first, leaving 1000
  // MiB; counted in, it would make 1400 and cost another copy.
  const Case cases[] = {
      {"everything of the last day stays", {{at(23.9), small}, {at(5), small}, {at(0), small}}, {false, false, false}},
      {"the newest of one older day stays",
       {{at(47), small}, {at(40), small}, {at(30), small}, {at(1), small}},
       {true, true, false, false}},
      {"different days each keep one", {{at(24 * 3 + 1), small}, {at(24 * 2 + 1), small}}, {false, false}},
      {"past thirty days one per week",
       {{at(24 * 45), small}, {at(24 * 44), small}, {at(24 * 31), small}, {at(24 * 29), small}},
       {true, false, false, false}},
      {"over the budget the oldest go, even recent ones",
       {{at(3), big}, {at(2), big}, {at(1), big}},
       {true, false, false}},
      {"a copy thinned away does not count against the budget",
       {{at(30), big}, {at(26), big}, {at(2), mid}, {at(1), mid}},
       {true, false, false, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileVersionStore::thin(c.copies, now), c.removed) << c.name;
  }
}

TEST(FileVersionStoreTest, bytesEqualToTheNewestVersionAreNotKeptAgain) {
  TempFolder dir;
  auto project = dir / "Board.ixa";
  FileVersionStore store(dir / "store");
  // What the file holds at each call, and how many versions there are after it.
  const std::vector<std::pair<std::string, std::size_t>> steps{
      {"one", 1}, {"one", 1}, {"one", 1},
      {"two", 2},
      {"owt", 3},  // the same size, other bytes
      {"one", 4},  // equal to an older version, not the newest
  };
  // The steps build on each other in one store. Writing "owt" after "two" raises the count from 2
  // to 3, so equal size is not taken for equal bytes; the final "one" is kept again because only
  // the newest copy is compared.
  for (const auto& [content, count] : steps) {
    writeFile(project, content);
    // Taken after the file is written and before the version is added, so any change seen below
    // comes from addVersion.
    const auto generation = store.generation(project);
    const auto before = store.versions(project).size();
    ASSERT_TRUE(store.addVersion(project)) << content;
    auto versions = store.versions(project);
    ASSERT_EQ(versions.size(), count) << content;
    EXPECT_EQ(readFile(versions.back().file), content);
    // A list shown of the versions is out of date only when one was added.
    EXPECT_EQ(store.generation(project) != generation, count != before) << content;
  }
}

TEST(FileVersionStoreTest, addingAVersionThinsTheOlderOnes) {
  TempFolder dir;
  auto project = writeFile(dir / "Board.ixa", "v1");
  TestClock clock;
  FileVersionStore store(dir / "store", clock.function());
  ASSERT_TRUE(store.addVersion(project));
  clock.now += hours(1);
  writeFile(project, "v2");
  ASSERT_TRUE(store.addVersion(project));
  // At this point the first copy is one hour old, inside the day in which everything is kept.
  ASSERT_EQ(store.versions(project).size(), 2u);

  // Two days on, both earlier copies fall in one day: only its newest stays.
  clock.now += hours(48);
  writeFile(project, "v3");
  ASSERT_TRUE(store.addVersion(project));
  auto versions = store.versions(project);
  // When v3 is recorded, v1 is 49 hours old and v2 is 48. Both fall in the third day back, so v1
  // goes and v2 stays beside the new copy.
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(readFile(versions[0].file), "v2");
  EXPECT_EQ(readFile(versions[1].file), "v3");
}

}  // namespace
}  // namespace zorla
