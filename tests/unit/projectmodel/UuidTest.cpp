/*
 * Checks the form and distinctness of generated UUIDs, then which texts the validator accepts.
 */
#include "projectmodel/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace zorla {
namespace {

TEST(Uuid, randomIsUpperCaseVersion4AndFresh) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string u = Uuid::random();
    ASSERT_TRUE(Uuid::isValid(u)) << u;
    // In the 8-4-4-4-12 layout, index 14 holds the version digit and index 19 the variant, which
    // must be 8, 9, A or B.
    EXPECT_EQ(u[14], '4') << u;
    EXPECT_NE(std::string("89AB").find(u[19]), std::string::npos) << u;
    EXPECT_EQ(u.find_first_of("abcdef"), std::string::npos) << u;
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 64u);
}

TEST(Uuid, validityTable) {
  // The validator is looser than the generator: it takes either letter case and, as the third row
  // shows, other versions and variants. Length, hyphen positions and hex digits must be exact.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"123e4567-e89b-12d3-a456-426614174000", true},
      {"123E4567-E89B-12D3-A456-426614174000", true},
      {"00000000-0000-0000-C000-000000000046", true},
      {"123e4567e89b12d3a456426614174000", false},
      {"123e4567-e89b-12d3-a456-42661417400", false},
      {"123e4567-e89b-12d3-a456-4266141740000", false},
      {"123e4567-e89b-12d3-a456_426614174000", false},
      {"g23e4567-e89b-12d3-a456-426614174000", false},
      {"{23e4567-e89b-12d3-a456-42661417400}", false},
      {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(Uuid::isValid(text), valid) << text;
}

}  // namespace
}  // namespace zorla
