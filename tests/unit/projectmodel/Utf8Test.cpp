/*
 * Tests UTF-8 from single sequences up to whole strings: decoding one scalar, encoding one, then
 * validating, counting, cutting and iterating over text. Malformed input is part of each stage,
 * and the handling differs between them.
 */
#include "projectmodel/Utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorla {
namespace {

TEST(Utf8, decodeTable) {
  struct Case {
    std::string bytes;
    char32_t scalar;
    std::size_t length;
    bool valid;
  };
  // For invalid input the length says how many bytes to skip: 1 when the start is already
  // ill-formed, 2 for a good two-byte beginning that lacks its third byte. The last literal is
  // split because A is a hex digit and would otherwise join the \x82 escape.
  const std::vector<Case> cases = {
      {"A", U'A', 1, true},
      {"\xc3\xa9", U'\u00e9', 2, true},
      {"\xe2\x82\xac", U'\u20ac', 3, true},
      {"\xf0\x9f\x98\x80", U'\U0001F600', 4, true},
      {"\xf4\x8f\xbf\xbf", U'\U0010FFFF', 4, true},
      {"\xef\xbf\xbf", U'\uFFFF', 3, true},
      {"\xc0\x80", 0, 1, false},          // overlong NUL
      {"\xe0\x80\xaf", 0, 1, false},      // overlong slash
      {"\xed\xa0\x80", 0, 1, false},      // surrogate
      {"\xf4\x90\x80\x80", 0, 1, false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", 0, 1, false},
      {"\x80", 0, 1, false},
      {"\xe2\x82", 0, 2, false},          // truncated
      {"\xe2\x82" "A", 0, 2, false},      // broken by an ASCII byte, which is kept for the next decode
  };
  for (const auto& c : cases) {
    const auto d = utf8::decode(c.bytes);
    EXPECT_EQ(d.valid, c.valid) << c.bytes;
    EXPECT_EQ(d.length, c.length) << c.bytes;
    if (c.valid) {
      EXPECT_EQ(d.scalar, c.scalar) << c.bytes;
    }
  }
}

TEST(Utf8, appendEncodesAndReplacesNonScalars) {
  std::string out;
  for (char32_t c : {U'A', U'\u00e9', U'\u20ac', U'\U0001F600'}) utf8::append(out, c);
  EXPECT_EQ(out, "A\u00e9\u20ac\U0001F600");
  std::string bad;
  // A surrogate and the first value past U+10FFFF are not scalars, so each becomes U+FFFD.
  utf8::append(bad, 0xD800);
  utf8::append(bad, 0x110000);
  EXPECT_EQ(bad, "\uFFFD\uFFFD");
}

TEST(Utf8, countsAndCutsByScalar) {
  const std::string text = "a\u00e9\u20ac\U0001F600z";
  EXPECT_TRUE(utf8::isValid(text));
  EXPECT_FALSE(utf8::isValid("a\xff"));
  EXPECT_EQ(utf8::scalarCount(text), 5u);
  EXPECT_EQ(utf8::prefix(text, 0), "");
  // Three scalars take 1 + 2 + 3 = 6 bytes; the cut counts scalars, not bytes.
  EXPECT_EQ(utf8::prefix(text, 3), "a\u00e9\u20ac");
  EXPECT_EQ(utf8::prefix(text, 99), text);
  std::u32string scalars;
  // Iteration drops malformed bytes instead of replacing them: the 0xff and the truncated ending
  // vanish, leaving x and y.
  utf8::forEachScalar("x\xffy\xe2\x82", [&](char32_t c) { scalars.push_back(c); });
  EXPECT_EQ(scalars, U"xy");
}

}  // namespace
}  // namespace zorla
