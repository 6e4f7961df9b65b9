/*
 * Feeds hand-built bytes to the checks that stand before a project or a .fig import is accepted. A
 * project's text goes through `check`, which yields its id and the untouched text, or an error of
 * one of two kinds: the JSON reader's own, or the one `invalid()` gives. Import bytes go through
 * `checkFig`, which looks at how they begin, and `isFigFile` judges a path by its extension alone.
 * The tests share no state, only the small text builders at the top.
 */
#include "main/files/ProjectEnvelope.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zorla {
namespace {

// Arguments are pasted in as raw JSON tokens, so a text needs its own quotes and a wrong type is
// easy to write. `project("1", "\"doc\"")` gives
// {"format":"tessaron-ui","version":1,"id":"doc","pages":[]}, while `project("\"1\"", ...)` makes
// the version a text.
std::string project(std::string_view version, std::string_view id, std::string_view format = "\"tessaron-ui\"") {
  return std::string(R"({"format":)") + std::string(format) + R"(,"version":)" + std::string(version) + R"(,"id":)" +
         std::string(id) + R"(,"pages":[]})";
}

// Adds quotes but escapes nothing, so the argument must hold no quote or backslash of its own.
std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

TEST(ProjectEnvelopeTest, acceptsOnlyTheEnvelopeItKnows) {
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> id;  // nullopt: refused as "Invalid Tessaron project"
  };
  const std::string threeByte = "\u20ac";  // three bytes in UTF-8
  // 171 characters of 3 bytes make 513 bytes, one over the 512 that an id may have. The case fails
  // only if the limit counts bytes and not characters.
  std::string id171;
  for (int i = 0; i < 171; ++i) id171 += threeByte;
  // A version counts by its value, so 2.0 passes as 2. Of duplicate keys the last one decides even
  // when its type is wrong: a good format followed by 7 is refused, and a bad format followed by a
  // good one passes.
  const Case cases[] = {
      {"version 1", project("1", "\"doc\""), "doc"},
      {"version 2", project("2", "\"doc\""), "doc"},
      {"version written 2.0", project("2.0", "\"doc\""), "doc"},
      {"version 3", project("3", "\"doc\""), std::nullopt},
      {"version 0", project("0", "\"doc\""), std::nullopt},
      {"version 1.5", project("1.5", "\"doc\""), std::nullopt},
      {"version as text", project("\"1\"", "\"doc\""), std::nullopt},
      {"version true", project("true", "\"doc\""), std::nullopt},
      {"format in other case", project("1", "\"doc\"", "\"Tessaron-UI\""), std::nullopt},
      {"format not text", project("1", "\"doc\"", "7"), std::nullopt},
      {"no format", R"({"version":1,"id":"doc"})", std::nullopt},
      {"no version", R"({"format":"tessaron-ui","id":"doc"})", std::nullopt},
      {"no id", R"({"format":"tessaron-ui","version":1})", std::nullopt},
      {"empty id", project("1", "\"\""), std::nullopt},
      {"id not text", project("1", "12"), std::nullopt},
      {"id of 512 bytes", project("1", inQuotes(std::string(512, 'a'))), std::string(512, 'a')},
      {"id of 513 bytes", project("1", inQuotes(std::string(513, 'a'))), std::nullopt},
      {"id of 171 three-byte characters", project("1", inQuotes(id171)), std::nullopt},
      {"root is an array", R"([{"format":"tessaron-ui","version":1,"id":"doc"}])", std::nullopt},
      {"bytes that are not UTF-8", "{\"format\":\"tessaron-ui\",\"version\":1,\"id\":\"\xff\"}", std::nullopt},
      {"last duplicate key wins", R"({"format":"tessaron-ui","version":1,"id":"a","id":"b"})", "b"},
      {"a later format that is not text", R"({"format":"tessaron-ui","format":7,"version":1,"id":"a"})", std::nullopt},
      {"a later format that is right", R"({"format":"other","format":"tessaron-ui","version":1,"id":"a"})", "a"},
      {"a later version that is text", R"({"format":"tessaron-ui","version":1,"version":"1","id":"a"})", std::nullopt},
      {"a later id that is an object", R"({"format":"tessaron-ui","version":1,"id":"a","id":{"id":"b"}})",
       std::nullopt},
      {"keys deeper down do not count",
       R"({"pages":[{"id":"p","format":"x","version":9}],"format":"tessaron-ui","meta":{"id":"m"},"version":1,"id":"doc"})",
       "doc"},
      {"an id only deeper down", R"({"format":"tessaron-ui","version":1,"meta":{"id":"m"}})", std::nullopt},
      {"escapes in keys and values", R"({"\u0066ormat":"tessaron\u002dui","version":1,"i\u0064":"a\"b\u00e9\\"})",
       "a\"b\u00e9\\"},
  };
  for (const auto& c : cases) {
    auto checked = ProjectEnvelope::check(c.bytes);
    if (c.id) {
      ASSERT_TRUE(checked) << c.name << ": " << checked.error().localizedDescription();
      EXPECT_EQ(checked->id, *c.id) << c.name;
      EXPECT_EQ(checked->raw, c.bytes) << c.name << ": the text passes on unchanged";
    } else {
      ASSERT_FALSE(checked) << c.name;
      // Each refusal in the table gives this same error, so the caller does not learn which member
      // was at fault. Bytes that are not UTF-8 belong here too, not with the JSON reader's errors.
      EXPECT_EQ(checked.error(), ProjectEnvelope::invalid()) << c.name;
    }
  }
}

TEST(ProjectEnvelopeTest, textThatIsNotJsonFailsWithTheReadersOwnError) {
  // A bare string and 42 are JSON values, yet they fail in the reader. An array as root gets past
  // the reader and is refused by the envelope check instead, as the table above shows.
  for (const char* text : {"not json", "{\"format\":", "", "\"a bare string\"", "42", "{} {}", "[1,]", "{\"a\":1} x"}) {
    auto checked = ProjectEnvelope::check(text);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error().domain, Error::jsonDomain) << text;
    EXPECT_NE(checked.error().localizedDescription(), ProjectEnvelope::invalid().localizedDescription());
  }
}

TEST(ProjectEnvelopeTest, sizeLimitIsFiftyMillionBytesExclusive) {
  std::string body = project("1", "\"big\"");
  // JSON allows spaces after the root value, so the padding changes the size and nothing else. The
  // result is exactly `kMaxBytes` long, which makes that constant the largest size accepted, not
  // the first one refused.
  std::string atLimit = body + std::string(ProjectEnvelope::kMaxBytes - body.size(), ' ');
  ASSERT_EQ(atLimit.size(), 49'999'999u);
  auto accepted = ProjectEnvelope::check(atLimit);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->id, "big");
  // One more space makes 50,000,000 bytes.
  auto refused = ProjectEnvelope::check(atLimit + " ");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), ProjectEnvelope::invalid());
}

TEST(ProjectEnvelopeTest, invalidProjectReadsAsItsSentence) {
  // The number that ends each sentence is the error's code, and the words before it are its
  // domain.
  EXPECT_EQ(ProjectEnvelope::invalid().localizedDescription(),
            "The operation couldn\u2019t be completed. (Invalid Tessaron project error 2.)");
  EXPECT_EQ(ProjectEnvelope::unsupportedFig().localizedDescription(),
            "The operation couldn\u2019t be completed. (Choose a supported .fig Design file. error 1.)");
}

TEST(ProjectEnvelopeTest, figFilesNeedAZipHeaderOrTheKiwiMagic) {
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // Only the leading bytes count: four bytes of ZIP header with no archive behind them pass. An
  // end record also starts with PK but is refused, so all four bytes must match.
  const Case cases[] = {
      {"ZIP local file header", std::string("PK\x03\x04rest", 8), true},
      {"exactly the ZIP header", std::string("PK\x03\x04", 4), true},
      {"fig-kiwi", "fig-kiwi\x01\x02", true},
      {"exactly fig-kiwi", "fig-kiwi", true},
      {"three bytes of the ZIP header", std::string("PK\x03", 3), false},
      {"seven bytes of fig-kiwi", "fig-kiw", false},
      {"empty", "", false},
      {"ZIP end record instead", std::string("PK\x05\x06", 4), false},
      {"kiwi in capitals", "FIG-KIWI", false},
      {"a project", project("1", "\"doc\""), false},
  };
  for (const auto& c : cases) {
    auto checked = ProjectEnvelope::checkFig(c.bytes);
    EXPECT_EQ(checked.ok(), c.ok) << c.name;
    // EXPECT does not stop the test, so `checked` is tested again before its error is read, in
    // case a bad file was accepted.
    if (!c.ok && !checked) {
      EXPECT_EQ(checked.error(), ProjectEnvelope::unsupportedFig()) << c.name;
    }
  }
}

// Only the part after the last dot decides, and the dot is needed: b.c.fig matches, while
// Design.fig.json, fig and Designfig do not.
TEST(ProjectEnvelopeTest, figExtensionMatchesInAnyCaseAndNothingElseIsAnImport) {
  EXPECT_TRUE(ProjectEnvelope::isFigFile("/a/Design.fig"));
  EXPECT_TRUE(ProjectEnvelope::isFigFile("/a/Design.FIG"));
  EXPECT_TRUE(ProjectEnvelope::isFigFile("/a/Design.Fig"));
  EXPECT_TRUE(ProjectEnvelope::isFigFile("/a/b.c.fig"));
  EXPECT_FALSE(ProjectEnvelope::isFigFile("/a/Design.fig.json"));
  EXPECT_FALSE(ProjectEnvelope::isFigFile("/a/Design.ixa"));
  EXPECT_FALSE(ProjectEnvelope::isFigFile("/a/fig"));
  EXPECT_FALSE(ProjectEnvelope::isFigFile("/a/Designfig"));
}

}  // namespace
}  // namespace zorla
