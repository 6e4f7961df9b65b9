// Which pages a print sends, from the print dialog's choices.
#include "main/delivery/PrintSequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace zorla {
namespace {

using Set = PrintSelection::PageSet;

// Selections are filled by position: ranges, page set, reversed, copies, collated. Members left
// out keep their defaults, so {} means all pages once in document order. Pages count from 0 and
// both ends of a range are included: {4, 5} gives pages 4 and 5.
TEST(PrintSequenceTest, theDialogsChoicesPickAndOrderThePages) {
  struct Case {
    const char* what;
    int pages;
    PrintSelection selection;
    std::vector<int> sequence;
  };
  const std::vector<Case> cases{
      {"every page", 3, {}, {0, 1, 2}},
      {"ranges in the order given", 6, {{{4, 5}, {0, 1}}}, {4, 5, 0, 1}},
      {"a range past the end is clipped", 3, {{{1, 9}}}, {1, 2}},
      {"a range before the start is clipped", 3, {{{-2, 0}}}, {0}},
      {"a range wholly outside prints nothing", 3, {{{5, 7}}}, {}},
      {"even sheets of all pages", 5, {{}, Set::even}, {1, 3}},
      {"odd sheets of all pages", 5, {{}, Set::odd}, {0, 2, 4}},
      {"even counts the chosen pages, not the document's", 8, {{{2, 2}, {5, 7}}, Set::even}, {5, 7}},
      {"reversed", 3, {{}, Set::all, true}, {2, 1, 0}},
      {"copies page by page", 2, {{}, Set::all, false, 2, false}, {0, 0, 1, 1}},
      {"collated copies", 2, {{}, Set::all, false, 2, true}, {0, 1, 0, 1}},
      {"reversed collated copies of odd sheets", 4, {{}, Set::odd, true, 2, true}, {2, 0, 2, 0}},
      {"no copies is one copy", 2, {{}, Set::all, false, 0, true}, {0, 1}},
      {"an empty document", 0, {}, {}},
  };
  // The steps run as ranges, odd or even, reversal, copies. For four pages with odd, reversed and
  // two collated copies: 0, 1, 2, 3 becomes 0, 2, then 2, 0, then 2, 0, 2, 0.
  for (const auto& c : cases) EXPECT_EQ(printSequence(c.pages, c.selection), c.sequence) << c.what;
}

TEST(PrintSequenceTest, aPrintToAFileIsNamedAfterTheDocument) {
  EXPECT_EQ(printFileBaseName("Quarterly Review"), "Quarterly Review");
  EXPECT_EQ(printFileBaseName("Plan v1.2"), "Plan v1.2");
  EXPECT_EQ(printFileBaseName("A/B Test"), "A-B Test");
  // The explicit length keeps the NUL inside the view; a plain literal would end after "a".
  EXPECT_EQ(printFileBaseName(std::string_view("a\0b", 3)), "a-b");
  EXPECT_EQ(printFileBaseName(""), "Zorla");
}

}  // namespace
}  // namespace zorla
