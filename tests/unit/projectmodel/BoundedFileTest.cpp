#include "projectmodel/BoundedFile.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

const Error kNotRegular = Error::own("not regular", 1);
const Error kOverLimit = Error::own("over limit", 2);

Result<std::string> readWithin(const std::filesystem::path& path, std::size_t maxBytes) {
  return BoundedFile::read(path, {maxBytes, kNotRegular, kOverLimit});
}

// Files under /proc are regular files that report a size of 0 and then yield
// their text: the size check passes, so only the read loop can hold the limit,
// as it must for a project that grows while it is read.
TEST(BoundedFile, theReadLoopHoldsTheLimitWhenTheReportedSizeUndercounts) {
  const std::filesystem::path grows = "/proc/self/cmdline";
  auto whole = readWithin(grows, 1'000'000);
  ASSERT_TRUE(whole.ok());
  const std::size_t n = whole->size();
  ASSERT_GT(n, 1u);

  auto exact = readWithin(grows, n);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(*exact, *whole);

  auto over = readWithin(grows, n - 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), kOverLimit);
}

TEST(BoundedFile, theReportedSizeIsCheckedBeforeAnyRead) {
  testing::TempFolder dir;
  testing::writeFile(dir / "ten", "0123456789");
  auto fits = readWithin(dir / "ten", 10);
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(*fits, "0123456789");

  auto tooBig = readWithin(dir / "ten", 9);
  ASSERT_FALSE(tooBig.ok());
  EXPECT_EQ(tooBig.error(), kNotRegular);
}

}  // namespace
}  // namespace zorla
