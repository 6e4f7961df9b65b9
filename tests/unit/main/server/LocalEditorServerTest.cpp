#include "main/server/LocalEditorServer.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

using testing::TempFolder;

// Making the server binds nothing (start does), so these never touch the
// application's port.
TEST(LocalEditorServerTest, aFolderWithoutTheEditorPageIsRefusedBeforeAnythingListens) {
  TempFolder folder;
  auto empty = makeLocalEditorServer(folder.path());
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error(), missingEditorBundle());
  EXPECT_FALSE(makeLocalEditorServer(folder / "absent").ok());
  std::filesystem::create_directories(folder / "index.html");
  EXPECT_FALSE(makeLocalEditorServer(folder.path()).ok()) << "a folder named index.html is no page";

  TempFolder bundle;
  bundle.write("index.html", "<!doctype html>");
  EXPECT_TRUE(makeLocalEditorServer(bundle.path()).ok());
}

}  // namespace
}  // namespace zorla
