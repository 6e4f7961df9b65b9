/*
 * Checks the conversion of RTF source to UTF-8 plain text, with small documents written as string
 * literals. One table covers what is kept, translated or skipped; the second test covers input
 * that is refused as a whole, including the exact limit on nested groups.
 */
#include "main/clipboard/RtfText.h"

#include <gtest/gtest.h>

#include <string>

namespace zorla {
namespace {

TEST(RtfTextTest, givesThePlainCharactersOfTheBody) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
  };
  const Case cases[] = {
      {"plain words", "{\\rtf1 Hello}", "Hello"},
      {"paragraphs and lines", "{\\rtf1 one\\par two\\line three}", "one\ntwo\nthree"},
      {"a tab", "{\\rtf1 a\\tab b}", "a\tb"},
      {"the space after a control word is its delimiter", "{\\rtf1 \\b bold\\b0  plain}", "bold plain"},
      {"line breaks in the source are no text", "{\\rtf1 a\r\nb}", "ab"},
      {"escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\}", "{x}\\"},
      {"skipped destinations",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}{\\colortbl;\\red0\\green0\\blue0;}{\\stylesheet{Normal;}}"
       "{\\info{\\title T}}{\\*\\generator Writer;}{\\*\\unknown hidden}{\\pict 0a0b}Body}",
       "Body"},
      {"code page 1252 by default", "{\\rtf1 caf\\'e9 \\'93q\\'94}", "caf\xc3\xa9 \xe2\x80\x9cq\xe2\x80\x9d"},
      {"another code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1}", "\xd0\x90\xd0\xb1"},
      {"a Unicode escape skips its stand-in", "{\\rtf1 \\u8364?x}", "\xe2\x82\xacx"},
      {"\\uc2 skips two stand-ins", "{\\rtf1\\uc2 \\u8364\\'80\\'80x}", "\xe2\x82\xacx"},
      {"\\uc0 skips none", "{\\rtf1\\uc0 \\u8364 x}", "\xe2\x82\xacx"},
      {"a negative escape", "{\\rtf1 \\u-3913?}", "\xef\x82\xb7"},
      {"a surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "\xf0\x9f\x98\x80"},
      {"a group closes a pending skip", "{\\rtf1 {\\u8364}x}", "\xe2\x82\xacx"},
      {"text after the document's group", "{\\rtf1 in}out", "in"},
      {"an unclosed group", "{\\rtf1 open", "open"},
      {"a non-breaking space", "{\\rtf1 a\\~b}", "a\xc2\xa0" "b"},
  };
  for (const auto& c : cases) {
    auto text = RtfText::plainText(c.rtf);
    ASSERT_TRUE(text.ok()) << c.name;
    EXPECT_EQ(*text, c.text) << c.name;
  }
}

TEST(RtfTextTest, refusesWhatIsNotRtfOrNestsTooDeep) {
  // The opening group counts too, so maxDepth further braces make one group too many. The missing
  // closing braces are not the reason for the refusal, since an unclosed group is accepted above.
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < RtfText::maxDepth; ++i) deep += "{";
  const std::string cases[] = {"", "plain text", "{\\rt", " {\\rtf1 x}", deep};
  for (const auto& rtf : cases) {
    auto text = RtfText::plainText(rtf);
    // Cut to 20 characters so that a failure does not print the whole deeply nested text.
    ASSERT_FALSE(text.ok()) << rtf.substr(0, 20);
    EXPECT_EQ(text.error().code, 7);
    EXPECT_EQ(text.error().domain, "Clipboard content is invalid or exceeds 20 MB.");
  }
  std::string deepest = "{\\rtf1 ";
  // Starts at 1 to leave room for the opening group, which lands exactly on maxDepth.
  for (int i = 1; i < RtfText::maxDepth; ++i) deepest += "{";
  EXPECT_TRUE(RtfText::plainText(deepest + "x").ok()) << "1000 groups in all are allowed";
}

}  // namespace
}  // namespace zorla
