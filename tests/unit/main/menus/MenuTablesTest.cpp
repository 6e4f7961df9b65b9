/*
 * JSON text becomes command rows and an order table, and the two are combined into the groups of
 * one menu. A wrong type or shape anywhere empties the whole table, while a command row of the
 * wrong length is dropped alone. Placement takes the order's groups first and then the remaining
 * rows in file order. Reading from disk adds a size bound and refuses anything but a regular file,
 * again with an empty table as the result.
 */
#include "main/menus/MenuTables.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

using MenuTables::CommandRow;
using testing::TempFolder;

TEST(MenuTablesTest, commandTableOfAnyOtherShapeIsEmptyAsAWhole) {
  struct Case {
    const char* name;
    const char* text;
    std::size_t rows;
  };
  const Case cases[] = {
      {"four-string rows", R"([["copy","Copy","Edit","⌘C"],["paste","Paste","Edit","⌘V"]])", 2},
      {"empty array", "[]", 0},
      {"a number among a row's strings", R"([["copy","Copy","Edit","⌘C"],["a","b",3,"d"]])", 0},
      {"a row that is an object", R"([["copy","Copy","Edit","⌘C"],{"id":"x"}])", 0},
      {"a null row", R"([["copy","Copy","Edit","⌘C"],null])", 0},
      {"a row that is a string", R"([["copy","Copy","Edit","⌘C"],"copy"])", 0},
      {"an object", R"({"rows":[]})", 0},
      {"a bare string", R"("copy")", 0},
      {"not JSON", "[[\"copy\"", 0},
      {"nested too deep", R"([[["copy","Copy","Edit","⌘C"]]])", 0},
      {"invalid UTF-8", "[[\"co\xffpy\",\"Copy\",\"Edit\",\"\"]]", 0},
      // Rows of another length are left out one by one.
      {"three and five strings", R"([["a","A","Edit"],["copy","Copy","Edit","⌘C"],["b","B","Edit","","x"],[]])", 1},
  };
  // In the last case the rows of three, five and no strings fall away and the four-string row
  // stays, hence 1. A single number or null in place of a string or row costs the good row as
  // well.
  for (const auto& c : cases) EXPECT_EQ(MenuTables::parseCommands(c.text).size(), c.rows) << c.name;
  EXPECT_EQ(MenuTables::parseCommands(R"([["copy","Copy","Edit","⌘C"]])"),
            (std::vector<CommandRow>{{"copy", "Copy", "Edit", "⌘C"}}));
}

TEST(MenuTablesTest, orderTableMustBeAnObjectOfGroupsOfIds) {
  EXPECT_EQ(MenuTables::parseOrder(R"({"Edit":[["undo","redo"],["copy"]],"File":[]})"),
            (MenuTables::Order{{"Edit", {{"undo", "redo"}, {"copy"}}}, {"File", {}}}));
  // The first text has a sound "Edit" entry, yet the number among the "File" ids empties the
  // result for both menus.
  for (const char* bad : {R"({"Edit":[["undo"]],"File":[["new",1]]})", R"({"Edit":["undo"]})", R"({"Edit":"undo"})",
                          R"([["undo"]])", "{", R"({"Edit":[[["undo"]]]})"}) {
    EXPECT_TRUE(MenuTables::parseOrder(bad).empty()) << bad;
  }
}

// Reduces rows to their ids but keeps the grouping, so expected placements can be written as short
// lists.
std::vector<std::vector<std::string>> ids(const std::vector<std::vector<CommandRow>>& groups) {
  std::vector<std::vector<std::string>> out;
  for (const auto& g : groups) {
    out.emplace_back();
    for (const auto& row : g) out.back().push_back(row.id);
  }
  return out;
}

TEST(MenuTablesTest, placementFollowsGroupsThenFileOrder) {
  const std::vector<CommandRow> rows = {
      {"a", "A", "Edit", ""}, {"b", "B", "Edit", ""},       {"preferences", "Settings", "Edit", ""},
      {"c", "C", "Edit", ""}, {"z", "Z", "View", ""},       {"d", "D", "Edit", ""},
      {"e", "E", "Edit", ""}, {"a", "A again", "Edit", ""}, {"x", "X", "Tools", ""},
  };
  struct Case {
    const char* name;
    MenuTables::Order order;
    std::vector<std::vector<std::string>> expected;
  };
  // In the second case "b" and "a" form the first group. "a" is then used up and "missing" and "y"
  // match no row, so those groups vanish; "c" follows, and "d" and "e" are left over. The later "A
  // again" row is gone too once a group has placed "a", while with no group naming it both rows
  // stay.
  const Case cases[] = {
      {"no groups: rows in file order, one group", {}, {{"a", "b", "c", "d", "e", "a"}}},
      {"an id in two groups stays in the first; empty groups vanish",
       {{"Edit", {{"b", "a"}, {"a", "missing"}, {"y"}, {"c"}}}},
       {{"b", "a"}, {"c"}, {"d", "e"}}},
      {"ids of other menus and preferences are skipped",
       {{"Edit", {{"z", "preferences", "x"}, {"e"}}}},
       {{"e"}, {"a", "b", "c", "d", "a"}}},
      {"another menu's groups do not count", {{"View", {{"a"}}}}, {{"a", "b", "c", "d", "e", "a"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(MenuTables::place(rows, "Edit", c.order)), c.expected) << c.name;
  // An id takes the menu's first row with it.
  auto placed = MenuTables::place(rows, "Edit", {{"Edit", {{"a"}}}});
  EXPECT_EQ(placed.front().front().title, "A");
  // A menu without rows gives no groups at all, not one empty group.
  EXPECT_TRUE(MenuTables::place(rows, "Help", {}).empty());
}

TEST(MenuTablesTest, filesAreReadWithinTheirBound) {
  TempFolder folder;
  auto good = folder.write("commands.json", R"([["copy","Copy","Edit","⌘C"]])");
  EXPECT_EQ(MenuTables::readCommands(good).size(), 1u);
  EXPECT_TRUE(MenuTables::readCommands(folder / "missing.json").empty());
  EXPECT_TRUE(MenuTables::readCommands(folder.path()).empty());
  // A table past the bound is not read at all, even when it is valid JSON.
  std::string big = R"([["copy","Copy","Edit","⌘C"])";
  // The padding alone fills the bound, so the text around it takes the file past it. Spaces keep
  // it valid JSON, which leaves size as the only reason for an empty result.
  big += std::string(MenuTables::kMaxTableBytes, ' ');
  big += "]";
  EXPECT_TRUE(MenuTables::readCommands(folder.write("big.json", big)).empty());
  // A FIFO would block a plain open; it is no table.
  auto fifo = folder / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(MenuTables::readOrder(fifo).empty());
  auto link = folder / "link.json";
  // The link points to the file that was read successfully above, so the empty result is due to
  // the link itself and not to the content.
  std::filesystem::create_symlink(good, link);
  EXPECT_TRUE(MenuTables::readCommands(link).empty());
}

}  // namespace
}  // namespace zorla
