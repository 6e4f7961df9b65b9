/*
 * Holds the index reader to the project reader: the same bytes go through both, and their errors
 * or their summaries must match. The project reader serves as the reference, so most cases state
 * no expected outcome, just an input on which two readers could come to differ. The inputs go from
 * the envelope's own members and syntax errors, through repeated keys, escapes and wrongly typed
 * members within pages, to sizes beyond the limits. A change to what the project reader accepts or
 * summarises therefore has to be made in the index reader too.
 */
#include "projectmodel/IxaIndexReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorla {
namespace {

// The extra text is placed between the id and the pages, so it must end with a comma. A "pages"
// member given in it comes before the real one, which is how the repeated-key cases are built.
std::string envelope(const std::string& pages, const std::string& extra = "") {
  return R"({"format":"tessaron-ui","version":2,"id":"p1",)" + extra + R"("pages":)" + pages + "}";
}

// The index reader must give, for any bytes, what the project reader and
// the summary give: the same error, or the same summary, page count and date.
// Returns whether the bytes were a project.
bool expectSameAsProjectReader(const std::string& label, const std::string& data) {
  // Adds the label to failures reported below, which would otherwise point at the same lines for
  // all the cases.
  SCOPED_TRACE(label);
  const auto expected = IxaProject::parse(data);
  const auto indexed = IxaIndexEntry::read(data);
  EXPECT_EQ(expected.ok(), indexed.ok());
  // Past this point both have a value or both have an error; reading on after a mismatch would ask
  // one of them for what it does not hold.
  if (expected.ok() != indexed.ok()) return false;
  if (!expected.ok()) {
    EXPECT_EQ(indexed.error(), expected.error());
    // Compared by itself so that a difference in the detail shows whether or not the equality of
    // errors takes it into account.
    EXPECT_EQ(indexed.error().detail, expected.error().detail);
    return false;
  }
  const IxaSummary s = expected->summary();
  const IxaSummary& t = indexed->summary;
  EXPECT_EQ(t.title, s.title);
  EXPECT_EQ(t.details, s.details);
  EXPECT_EQ(t.pages, s.pages);
  EXPECT_EQ(t.layers, s.layers);
  EXPECT_EQ(t.fonts, s.fonts);
  EXPECT_EQ(t.text, s.text);
  EXPECT_EQ(t.layerCount, s.layerCount);
  EXPECT_EQ(indexed->pageCount, expected->pages.size());
  EXPECT_EQ(indexed->updated, expected->updated);
  return true;
}

// Most of these vary one thing in an otherwise valid envelope. The repeated keys come in both
// orders, right then wrong and wrong then right, so that neither "first wins" nor "last wins" can
// go unnoticed if the readers differ on it.
TEST(IxaIndexReader, agreesWithTheProjectReaderOnEnvelopesAndErrors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"minimal", envelope("[]")},
      {"version 1.0", R"({"format":"tessaron-ui","version":1.0,"id":"p","pages":[]})"},
      {"version 3", R"({"format":"tessaron-ui","version":3,"id":"p","pages":[]})"},
      {"version as text", R"({"format":"tessaron-ui","version":"1","id":"p","pages":[]})"},
      {"version true", R"({"format":"tessaron-ui","version":true,"id":"p","pages":[]})"},
      {"version huge", R"({"format":"tessaron-ui","version":18446744073709551615,"id":"p","pages":[]})"},
      {"format case", R"({"format":"Tessaron-ui","version":1,"id":"p","pages":[]})"},
      {"format escaped", R"({"format":"tessaron\u002dui","version":1,"id":"p","pages":[]})"},
      {"format then wrong format", R"({"format":"tessaron-ui","format":7,"version":1,"id":"p","pages":[]})"},
      {"wrong format then format", R"({"format":{},"format":"tessaron-ui","version":1,"id":"p","pages":[]})"},
      {"empty id", R"({"format":"tessaron-ui","version":1,"id":"","pages":[]})"},
      {"id of 512 bytes", R"({"format":"tessaron-ui","version":1,"id":")" + std::string(512, 'i') + R"(","pages":[]})"},
      {"id of 513 bytes", R"({"format":"tessaron-ui","version":1,"id":")" + std::string(513, 'i') + R"(","pages":[]})"},
      {"id as array", R"({"format":"tessaron-ui","version":1,"id":["p"],"pages":[]})"},
      {"pages missing", R"({"format":"tessaron-ui","version":1,"id":"p"})"},
      {"pages as object", envelope("{}")},
      {"pages holding a number", envelope("[{},1]")},
      {"pages holding an array", envelope("[[],{}]")},
      {"valid pages then invalid", envelope("[]", R"("pages":[1],)")},
      {"invalid pages then valid", envelope(R"([{"name":"B"}])", R"("pages":[1],)")},
      {"root array", R"([{"format":"tessaron-ui"}])"},
      {"root scalar", R"("tessaron-ui")"},
      {"root number", "12"},
      {"syntax error", R"({"format":"tessaron-ui",)"},
      {"trailing data", envelope("[]") + " {}"},
      {"trailing comma", R"({"format":"tessaron-ui","version":1,"id":"p","pages":[],})"},
      {"comment", R"({"format":"tessaron-ui","version":1,"id":"p","pages":[]/*x*/})"},
      {"invalid UTF-8", envelope("[]", "\"name\":\"\xc3\x28\",")},
      {"too deep", envelope("[]", "\"x\":" + std::string(600, '[') + std::string(600, ']') + ",")},
      {"empty", ""},
  };
  // The result is not used, because the list mixes projects with refused inputs and agreement is
  // all that matters here.
  for (const auto& [label, data] : cases) expectSameAsProjectReader(label, data);
}

TEST(IxaIndexReader, agreesWithTheProjectReaderOnContent) {
  const std::string page1 = R"({"id":"a","name":"Home\u0007","nodes":[
      {"type":"text","name":"Title","text":"Hello\nthere","fontFamily":"Inter","x":0,"y":0,"width":-1,"height":1},
      {"type":"rectangle","name":"Box","fontFamily":"Ignored","text":"ignored",
       "constraints":{"name":"Nested","type":"text","text":"nested"}},
      {"type":"te\u0078t","n\u0061me":"Caf\u00e9","text":"Cafe\u0301 \u0085menu","fontFamily":"Inter"},
      {"type":"text","name":"Cafe\u0301","text":"again","fontFamily":7},
      {"type":"text","type":"rect","name":"Twice","name":"Last","text":"not text"},
      {"type":"text","name":3,"text":["no"],"fontFamily":"Mono"}]})";
  // Two lists of nodes in one page, so layers gathered from the first may have to be given up when
  // the second arrives.
  const std::string page2 = R"({"name":"Second","nodes":[{"type":"text","text":"first nodes"}],
      "nodes":[{"type":"text","text":"second nodes"},{"name":"B"}]})";
  // The number comes after a usable layer, so the list proves to be mixed only once that layer has
  // been read.
  const std::string page3 = R"({"name":"Mixed","nodes":[{"type":"text","text":"dropped"},2]})";
  const std::string page4 = R"({"name":["x"],"nodes":{"type":"text"}})";
  // Here a usable list is followed by a string under the same key, and the page's name comes last.
  const std::string page5 = R"({"nodes":[{"type":"text","text":"kept"}],"nodes":"gone","name":"Five"})";
  const std::string all = "[" + page1 + "," + page2 + "," + page3 + "," + page4 + "," + page5 + "]";
  // Names with control characters, repeated members that change type, and members placed after the
  // pages. In the case with two "pages" members, page1 is in the earlier one and page2 in the
  // later.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"pages and layers", envelope(all, R"("name":"Plan\u0000","description":"About","updatedAt":"2024-05-01T10:20:30.5+02:00",)")},
      {"name and date taken back", envelope(all, R"("name":"Plan","name":5,"updatedAt":"2024-05-01T10:20:30Z","updatedAt":null,)")},
      {"date without zone", envelope("[]", R"("updatedAt":"2024-05-01T10:20:30",)")},
      {"second pages member wins", envelope("[" + page2 + "]", R"("pages":[)" + page1 + "],")},
      {"members after the pages", R"({"format":"tessaron-ui","version":2,"id":"d","name":"One","pages":[{"name":"Gone"}],)"
                                  R"("pages":[{"name":"P\u00e9","nodes":[{"type":"te\u0078t","name":"N","text":"b\nc"}]}],)"
                                  R"("name":"Two","updatedAt":"2024-05-01T10:20:30.125Z"})"},
  };
  // Unlike the envelope cases these must also be accepted, so a case cannot pass merely because
  // both readers refuse it.
  for (const auto& [label, data] : cases) EXPECT_TRUE(expectSameAsProjectReader(label, data)) << label;
}

TEST(IxaIndexReader, agreesWithTheProjectReaderAtTheLimits) {
  // 600 pages: only the first 512 count, names and layers alike.
  std::string pages = "[";
  // Page, layer and text carry the running number, so counting one page too many or too few
  // changes the lists. The fonts repeat after 70 names, which also brings duplicates.
  for (int i = 0; i < 600; ++i) {
    pages += (i ? "," : "") + std::string(R"({"name":"P)") + std::to_string(i) +
             R"(","nodes":[{"type":"text","name":"L)" + std::to_string(i) + R"(","text":"t)" +
             std::to_string(i) + R"(","fontFamily":"F)" + std::to_string(i % 70) + R"("}]})";
  }
  pages += "]";
  EXPECT_TRUE(expectSameAsProjectReader("600 pages", envelope(pages)));

  // More distinct names than the list keeps, and text past the budget in
  // pieces that need unescaping (so they cannot be views into the input).
  std::string nodes = "[";
  // A text comes to 303 bytes once unescaped: 300 letters, two bytes for the accented letter and
  // one for the line break. Over 1200 layers that is 363,600 bytes.
  for (int i = 0; i < 1200; ++i) {
    nodes += (i ? "," : "") + std::string(R"({"type":"text","name":"N\u00e9)") + std::to_string(i) +
             R"(","text":")" + std::string(300, 'x') + R"(\u00e9\n"})";
  }
  nodes += "]";
  EXPECT_TRUE(expectSameAsProjectReader("list and text limits", envelope(R"([{"name":"Big","nodes":)" + nodes + "}]")));

  const std::string huge = R"({"format":"tessaron-ui","version":1,"id":"p","pages":[],"pad":")";
  // The 2 makes room for the closing quote and brace, so the file ends up exactly one byte over
  // the limit.
  std::string oversize = huge + std::string(IxaProject::maxFileBytes + 1 - huge.size() - 2, ' ') + "\"}";
  ASSERT_EQ(oversize.size(), IxaProject::maxFileBytes + 1);
  // Spaces are valid inside a JSON string and the envelope is otherwise complete, so the size is
  // the one reason for refusing it.
  EXPECT_FALSE(expectSameAsProjectReader("over the size limit", oversize));
}

}  // namespace
}  // namespace zorla
