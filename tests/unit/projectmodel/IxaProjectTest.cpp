/*
 * Checks how a whole project file is read, from the outer envelope down to pages and their raw
 * nodes. Most tests wrap a fragment in a minimal valid envelope, parse it and compare the fields.
 * A broken envelope refuses the file, while a wrong type in an optional field only gives that
 * field its default. Two kinds of error are told apart: text rejected as JSON, and a document that
 * was read or measured but is not an acceptable project.
 */
#include "projectmodel/IxaProject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projectmodel/Iso8601.h"

namespace zorla {
namespace {

using namespace std::string_literals;

// The extra text is pasted straight after the pages array, so it must begin with its own comma.
std::string envelope(const std::string& extra = "", const std::string& pages = "[]") {
  return R"({"format":"tessaron-ui","version":1,"id":"p1","pages":)" + pages + extra + "}";
}

Result<IxaProject> parse(const std::string& text) { return IxaProject::parse(text); }

TEST(IxaProject, envelopeTable) {
  struct Case {
    const char* label;
    std::string text;
    bool ok;
  };
  const std::string id512(512, 'a');
  std::string id513ThreeByte;
  // 171 three-byte characters make 513 bytes. The id is refused although it has far fewer than 512
  // characters, which shows that the limit counts bytes.
  for (int i = 0; i < 171; ++i) id513ThreeByte += "\u20ac";
  const std::vector<Case> cases = {
      {"minimal", envelope(), true},
      {"version 2", R"({"format":"tessaron-ui","version":2,"id":"p","pages":[]})", true},
      {"version 1.0", R"({"format":"tessaron-ui","version":1.0,"id":"p","pages":[]})", true},
      {"root array", R"([{"format":"tessaron-ui","version":1,"id":"p","pages":[]}])", false},
      {"format with space", R"({"format":"tessaron-ui ","version":1,"id":"p","pages":[]})", false},
      {"format upper case", R"({"format":"Tessaron-UI","version":1,"id":"p","pages":[]})", false},
      {"format missing", R"({"version":1,"id":"p","pages":[]})", false},
      {"version 3", R"({"format":"tessaron-ui","version":3,"id":"p","pages":[]})", false},
      {"version 0", R"({"format":"tessaron-ui","version":0,"id":"p","pages":[]})", false},
      {"version 1.5", R"({"format":"tessaron-ui","version":1.5,"id":"p","pages":[]})", false},
      {"version string", R"({"format":"tessaron-ui","version":"1","id":"p","pages":[]})", false},
      {"version true", R"({"format":"tessaron-ui","version":true,"id":"p","pages":[]})", false},
      {"version missing", R"({"format":"tessaron-ui","id":"p","pages":[]})", false},
      {"id empty", R"({"format":"tessaron-ui","version":1,"id":"","pages":[]})", false},
      {"id number", R"({"format":"tessaron-ui","version":1,"id":7,"pages":[]})", false},
      {"id missing", R"({"format":"tessaron-ui","version":1,"pages":[]})", false},
      {"id 512 bytes", R"({"format":"tessaron-ui","version":1,"id":")" + id512 + R"(","pages":[]})", true},
      {"id 513 bytes", R"({"format":"tessaron-ui","version":1,"id":")" + id513ThreeByte + R"(","pages":[]})",
       false},
      {"pages missing", R"({"format":"tessaron-ui","version":1,"id":"p"})", false},
      {"pages object", R"({"format":"tessaron-ui","version":1,"id":"p","pages":{}})", false},
      {"pages with a string", envelope("", R"([{},"x"])"), false},
      {"pages with null", envelope("", R"([null])"), false},
  };
  for (const auto& c : cases) {
    auto r = parse(c.text);
    EXPECT_EQ(r.ok(), c.ok) << c.label;
    // The error is read only when the parse failed as expected; a wrong outcome has already been
    // reported by the line above. Each refusal in this table must be an invalid project and not a
    // JSON error.
    if (!r.ok() && !c.ok) {
      EXPECT_TRUE(IxaError::isInvalid(r.error())) << c.label;
    }
  }
}

TEST(IxaProject, syntaxErrorsAndScalarsAreJsonErrorsNotInvalid) {
  // The last two texts are well-formed JSON, but a bare number or string at the root is still
  // reported as a JSON error. An array at the root differs: the envelope table expects it to be
  // invalid.
  for (const std::string text : {"{", "", "not json", "1", "\"tessaron-ui\""}) {
    auto r = parse(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().domain, Error::jsonDomain) << text;
  }
}

TEST(IxaProject, sizeLimitIsCheckedBeforeParsing) {
  // The envelope padded with spaces to exactly the limit parses; one byte more
  // is refused as invalid, not as a JSON error, so the parser never ran.
  std::string text = envelope();
  // Trailing spaces are legal JSON, so the padding changes the size and nothing else.
  text.append(IxaProject::maxFileBytes - text.size(), ' ');
  ASSERT_EQ(text.size(), 49'999'999u);
  EXPECT_TRUE(parse(text).ok());
  text.push_back(' ');
  auto r = parse(text);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(IxaError::isInvalid(r.error()));
  // Garbage over the limit is also invalid, proving the check comes first.
  auto garbage = parse(std::string(50'000'000, '{'));
  ASSERT_FALSE(garbage.ok());
  EXPECT_TRUE(IxaError::isInvalid(garbage.error()));
}

TEST(IxaProject, cleanTable) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", 10, ""},
      {"abc", 0, ""},
      {"a\0b\x07" "c"s, 10, "abc"},
      {"a\u0085b\u009fc\u00a0d", 10, "abc\u00a0d"},
      {"a\x7f" "b", 10, "ab"},
      {"tab\there\nline\r\n", 20, "tab\there\nline\r\n"},
      {"\x01\x02\x03" "abcdef", 3, "abc"},  // dropped scalars do not count
      {"\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9"},
      {"e\u0301x", 2, "e\u0301"},  // a combining sequence may be cut
      {"\U0001F600z", 1, "\U0001F600"},
      {"a\xff" "b\xc3", 10, "ab"},  // invalid bytes are dropped
  };
  for (const auto& c : cases) EXPECT_EQ(IxaProject::clean(c.text, c.limit), c.expected) << c.text;
}

TEST(IxaProject, projectFieldsAndDefaults) {
  std::string longName(600, 'n');
  // The escapes sit in a raw string, so it is the JSON reader that turns them into control
  // characters; cleaning must then drop three of them and keep the tab and the line feed.
  auto r = parse(envelope(R"(,"name":"A\u0000\u0007\u0085\tB\nC","description":"d","workspace":"slides",)"
                          R"("fileCover":{"frameId":"f1"})"));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->name, "A\tB\nC");
  EXPECT_EQ(r->description, "d");
  EXPECT_EQ(r->workspace, "slides");
  // The two cover ids are read independently: here only the frame is given, and further down only
  // the page is usable.
  EXPECT_FALSE(r->coverPage);
  EXPECT_EQ(r->coverFrame, "f1");
  EXPECT_FALSE(r->updated);

  auto defaults = parse(envelope(R"(,"name":5,"description":[],"workspace":5,"fileCover":"x")"));
  ASSERT_TRUE(defaults.ok());
  EXPECT_EQ(defaults->name, "");
  EXPECT_EQ(defaults->description, "");
  // A workspace that is not a string falls back to "design", while an empty string is a real value
  // and is kept as it is.
  EXPECT_EQ(defaults->workspace, "design");
  EXPECT_FALSE(defaults->coverPage);
  EXPECT_FALSE(defaults->coverFrame);

  auto emptyWorkspace = parse(envelope(R"(,"workspace":"","name":")" + longName +
                                       R"(","fileCover":{"pageId":"pg","frameId":3})"));
  ASSERT_TRUE(emptyWorkspace.ok());
  EXPECT_EQ(emptyWorkspace->workspace, "");
  // The name is cut from 600 characters to 512 and the file is still accepted, unlike an id that
  // is too long.
  EXPECT_EQ(emptyWorkspace->name, std::string(512, 'n'));
  EXPECT_EQ(emptyWorkspace->coverPage, "pg");
  EXPECT_FALSE(emptyWorkspace->coverFrame);

  auto longDescription = parse(envelope(R"(,"description":")" + std::string(5000, 'd') + R"(")"));
  ASSERT_TRUE(longDescription.ok());
  // Descriptions have a larger limit than names: 5000 characters are cut to 4096.
  EXPECT_EQ(longDescription->description.size(), 4096u);
}

TEST(IxaProject, updatedAtTable) {
  using namespace std::chrono;
  // All three accepted texts are built from this instant. With the offset +02:00, 10:20:30.5 local
  // time is 08:20:30.5 in UTC, hence the two hours taken off.
  const auto base = sys_days{2024y / May / 1} + 10h + 20min + 30s;
  struct Case {
    const char* text;
    std::optional<IxaDate> expected;
  };
  const std::vector<Case> cases = {
      {"2024-05-01T10:20:30Z", time_point_cast<milliseconds>(base)},
      {"2024-05-01T10:20:30.125Z", time_point_cast<milliseconds>(base + 125ms)},
      {"2024-05-01T10:20:30.5+02:00", time_point_cast<milliseconds>(base + 500ms - 2h)},
      {"2024-05-01", std::nullopt},
      {"2024-05-01T10:20:30", std::nullopt},
      {"2024-05-01T10:20Z", std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = parse(envelope(R"(,"updatedAt":")" + std::string(c.text) + R"(")"));
    // An unusable date leaves the field empty and does not refuse the project. Seconds and a zone
    // are both required, so a date alone or a time without a zone gives nothing.
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_EQ(r->updated, c.expected) << c.text;
  }
  // This number is the base instant in Unix seconds, but only strings are read as dates.
  auto notString = parse(envelope(R"(,"updatedAt":1714558830)"));
  ASSERT_TRUE(notString.ok());
  EXPECT_FALSE(notString->updated);
}

TEST(IxaProject, pagesTable) {
  struct Case {
    const char* label;
    std::string page;
    std::string id;
    std::string name;
    // Nodes are taken all or none: one entry that is not an object, as in "mixed nodes", empties
    // the whole list.
    std::size_t nodes;
    // Empty when the background is switched off or has no string colour. Only a JSON false
    // switches it off, so a visible value of 0 keeps the colour.
    std::optional<std::string> background;
  };
  const std::vector<Case> cases = {
      {"empty", "{}", "", "", 0, std::nullopt},
      {"full", R"({"id":"a","name":"Home\u0001","nodes":[{"id":"n1"},{"id":"n2"}],"background":{"color":"#fff"}})",
       "a", "Home", 2, "#fff"},
      {"hidden background", R"({"background":{"visible":false,"color":"#fff"}})", "", "", 0, std::nullopt},
      {"visible true", R"({"background":{"visible":true,"color":"#000"}})", "", "", 0, "#000"},
      {"visible not boolean", R"({"background":{"visible":0,"color":"#000"}})", "", "", 0, "#000"},
      {"colour not string", R"({"background":{"color":1}})", "", "", 0, std::nullopt},
      {"background not object", R"({"background":"#fff"})", "", "", 0, std::nullopt},
      {"mixed nodes", R"({"nodes":[{"id":"n"},3]})", "", "", 0, std::nullopt},
      {"nodes not array", R"({"nodes":{"id":"n"}})", "", "", 0, std::nullopt},
      {"wrong types", R"({"id":4,"name":false})", "", "", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    auto r = parse(envelope("", "[" + c.page + "]"));
    // Mistakes inside a page object are tolerated, whereas a page that is not an object at all
    // refuses the file.
    ASSERT_TRUE(r.ok()) << c.label;
    ASSERT_EQ(r->pages.size(), 1u) << c.label;
    const IxaPage& p = r->pages[0];
    EXPECT_EQ(p.id, c.id) << c.label;
    EXPECT_EQ(p.name, c.name) << c.label;
    EXPECT_EQ(p.nodes.size(), c.nodes) << c.label;
    EXPECT_EQ(p.background, c.background) << c.label;
  }
}

TEST(IxaProject, keepsNodesAsRawObjectsInOrder) {
  auto r = parse(envelope("", R"([{"nodes":[{"id":"b","x":1},{"id":"t","extra":{"k":[1]}}]}])"));
  ASSERT_TRUE(r.ok());
  const auto& nodes = r->pages[0].nodes;
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(json::stringMember(nodes[0], "id"), "b");
  EXPECT_EQ(json::stringMember(nodes[1], "id"), "t");
  // Members the reader has no use for, such as extra, must survive unchanged and in their place.
  EXPECT_EQ(json::serialize(nodes[1]), R"({"id":"t","extra":{"k":[1]}})");
}

TEST(IxaProject, keepsTheFirst512PagesInOrder) {
  std::string pages = "[";
  // A comma goes before each page except the first.
  for (int i = 0; i < 600; ++i) pages += (i ? ",{\"id\":\"" : "{\"id\":\"") + std::to_string(i) + "\"}";
  pages += "]";
  auto r = parse(envelope("", pages));
  ASSERT_TRUE(r.ok());
  // Surplus pages are dropped without an error: of ids 0 to 599, those from 512 on are gone.
  ASSERT_EQ(r->pages.size(), 512u);
  EXPECT_EQ(r->pages.front().id, "0");
  EXPECT_EQ(r->pages.back().id, "511");
}

}  // namespace
}  // namespace zorla
