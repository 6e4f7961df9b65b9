/*
 * Notes project files and reads them back, newest first. The list lives in the defaults under
 * `kKey`, so a second list over the same defaults sees the same files, and stored junk is filtered
 * on reading. The desktop, when given, is told of notes as well.
 */
#include "main/files/RecentProjectList.h"

#include <gtest/gtest.h>

#include "tests/fakes/FakeServices.h"

namespace zorla {
namespace {

using Paths = std::vector<std::filesystem::path>;

TEST(RecentProjectListTest, notingMovesAFileToTheFrontOfABoundedList) {
  FakeDefaults defaults;
  FakeRecentDocuments desktop;
  RecentProjectList list(defaults, &desktop);
  list.note("/p/a.ixa");
  list.note("/p/b.ixa");
  // The dot is normalized away, so this counts as a.ixa again and moves it to the front.
  list.note("/p/./a.ixa");
  EXPECT_EQ(list.documents(), (Paths{"/p/a.ixa", "/p/b.ixa"}));
  // The desktop hears of every note, as it was given.
  EXPECT_EQ(desktop.noted, (Paths{"/p/a.ixa", "/p/b.ixa", "/p/./a.ixa"}));
  for (int i = 0; i < 30; ++i) list.note("/p/n" + std::to_string(i) + ".ixa");
  auto files = list.documents();
  ASSERT_EQ(files.size(), RecentProjectList::kMaxEntries);
  EXPECT_EQ(files.front(), "/p/n29.ixa");
  EXPECT_EQ(files.back(), "/p/n10.ixa");
  // It outlives the object in the defaults.
  EXPECT_EQ(RecentProjectList(defaults, nullptr).documents(), files);
  list.clear();
  EXPECT_TRUE(list.documents().empty());
  // 3 notes and then 30 more; clearing the list takes none back from the desktop.
  EXPECT_EQ(desktop.noted.size(), 33u);
}

TEST(RecentProjectListTest, storedEntriesThatAreNoAbsolutePathsArePassedOver) {
  FakeDefaults defaults;
  defaults.stored[RecentProjectList::kKey] =
      json::Array{"/p/a.ixa", 3, "", "relative.ixa", nullptr, "/p/a.ixa", json::Array{"/p/x.ixa"}, "/p/b.ixa"};
  RecentProjectList list(defaults, nullptr);
  EXPECT_EQ(list.documents(), (Paths{"/p/a.ixa", "/p/b.ixa"}));
  // A stored value that is no array reads as an empty list.
  defaults.stored[RecentProjectList::kKey] = json::Object{{"/p/a.ixa", true}};
  EXPECT_TRUE(list.documents().empty());
  list.note("relative.ixa");
  EXPECT_TRUE(list.documents().empty());
}

}  // namespace
}  // namespace zorla
