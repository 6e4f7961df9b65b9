/*
 * Pins down the JSON reader's strictness and the accessors' typing, then the wording of Error
 * descriptions. Most tests parse a short literal and query the result, with failed parses and
 * absent or mistyped members both showing up as false.
 */
#include "projectmodel/Json.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

TEST(Json, topLevelScalarIsAJsonErrorButAFragmentParses) {
  for (const char* text : {"1", "\"x\"", "true", "null"}) {
    auto r = json::parse(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().domain, Error::jsonDomain);
    EXPECT_TRUE(json::parseFragment(text).ok()) << text;
  }
}

TEST(Json, rejectsInvalidUtf8AndTooDeepNesting) {
  EXPECT_FALSE(json::parse("[\"\xff\"]").ok());
  // The limit is inclusive: with a maximum of 10, twenty nested arrays fail and exactly ten pass.
  EXPECT_FALSE(json::parse(std::string(20, '[') + std::string(20, ']'), 10).ok());
  EXPECT_TRUE(json::parse(std::string(10, '[') + std::string(10, ']'), 10).ok());
}

TEST(Json, lastDuplicateKeyWins) {
  auto r = json::parse(R"({"a":1,"a":2})");
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(json::numberEquals(*json::member(r->as_object(), "a"), 2));
}

TEST(Json, booleansAndNumbersNeverStandForEachOther) {
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer, so integer() below
  // yields nothing for it although the document itself parses.
  auto r = json::parse(R"({"t":true,"one":1,"oneF":1.0,"half":1.5,"big":18446744073709551615})");
  ASSERT_TRUE(r.ok());
  const auto& o = r->as_object();
  EXPECT_FALSE(json::numberMember(o, "t"));
  EXPECT_FALSE(json::boolMember(o, "one"));
  EXPECT_TRUE(json::numberEquals(*json::member(o, "one"), 1));
  EXPECT_TRUE(json::numberEquals(*json::member(o, "oneF"), 1));
  EXPECT_FALSE(json::numberEquals(*json::member(o, "half"), 1));
  // A stored true must not compare equal to 1, or flags and counts could be swapped unnoticed.
  EXPECT_FALSE(json::numberEquals(*json::member(o, "t"), 1));
  EXPECT_FALSE(json::integer(*json::member(o, "big")));
  EXPECT_EQ(json::numberMember(o, "half"), 1.5);
}

TEST(Error, localizedDescriptionNamesDomainAndCode) {
  EXPECT_EQ(Error::own("Invalid Tessaron project", 2).localizedDescription(),
            "The operation couldn\u2019t be completed. (Invalid Tessaron project error 2.)");
  EXPECT_EQ(Error::posix(2).localizedDescription(), "The operation couldn\u2019t be completed. No such file or directory");
}

}  // namespace
}  // namespace zorla
