#include "projectmodel/TextLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/JsonText.h"

namespace zorla {
namespace {

using Lines = std::vector<std::string>;

TEST(TextLines, breakAsTheEditorPageBreaksThem) {
  // At size 10 a line holds floor(width / 5.6) UTF-16 units.
  const struct {
    const char* text;
    double width;
    Lines lines;
  } cases[] = {
      {"one two three four", 39, {"one", "two", "three", "four"}},  // 6 a line
      {"one two three four", 40, {"one two", "three", "four"}},     // 7 a line
      {"one two three four", 0, {"one two three four"}},            // no wrapping
      {"unbreakable word", 10, {"unbreakable", "word"}},            // words are never split
      {"a\r\nb\rc\nd", 1000, {"a", "b", "c", "d"}},
      {"a\n\nb", 1000, {"a", "", "b"}},
      {" lead  two", 1000, {"lead  two"}},                 // a leading empty word is dropped
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ab", 28, {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", "ab"}},  // 5 a line; emoji count 2
      {"\xC3\xA9\xC3\xA9\xC3\xA9 ab", 40, {"\xC3\xA9\xC3\xA9\xC3\xA9 ab"}},                    // é counts 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(textlines::wrap(c.text, 10, c.width), c.lines) << c.text << " at " << c.width;
  }
}

TEST(TextLines, drawnHeightCoversEveryLine) {
  const auto node = [](const std::string& keys) {
    auto n = IxaNode::make(testing::object(R"({"type":"text","x":0,"y":0,"width":40,"height":5,)" + keys + "}"));
    EXPECT_TRUE(n) << keys;
    return n;
  };
  // Three lines of 12 points below a box 5 points tall.
  EXPECT_DOUBLE_EQ(textlines::drawnHeight(*node(R"("text":"one two three four","fontSize":10)")), 36);
  EXPECT_DOUBLE_EQ(textlines::drawnHeight(*node(R"("text":"one two three four","fontSize":10,"lineHeightPx":20)")), 60);
  EXPECT_DOUBLE_EQ(textlines::drawnHeight(*node(R"("text":"one two three four","fontSize":10,"textResize":"auto-width")")), 12);
  EXPECT_DOUBLE_EQ(textlines::drawnHeight(*node(R"("text":"")")), 5);
}

}  // namespace
}  // namespace zorla
