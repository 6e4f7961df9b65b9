#pragma once
// Which pages a print job draws, and in what order, from what the print
// dialog chose: the pages asked for, every one or only the even or odd of
// them, the order reversed, and copies together or page by page.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorla {

struct PrintSelection {
  enum class PageSet { all, even, odd };
  // First and last page of each range, counted from 0; empty means every page.
  std::vector<std::pair<int, int>> ranges;
  // Even and odd count the pages as they come after the ranges: the 2nd,
  // 4th, ... or the 1st, 3rd, ... of them, so two passes make both sides.
  PageSet pageSet = PageSet::all;
  bool reverse = false;
  int copies = 1;
  // True: whole copies one after another (1 2 3 1 2 3); false: each page
  // repeated (1 1 2 2 3 3).
  bool collate = false;
};

// The indices of the pages of a `pageCount`-page document to draw, one per
// sheet, in order. Ranges are clipped to the document and kept in the order
// given; a page named twice prints twice. At least one copy is made.
std::vector<int> printSequence(int pageCount, const PrintSelection& selection);

// The base name proposed for a print to a file: the document's name with
// "/" and NUL made "-", "Zorla" when it is empty.
std::string printFileBaseName(std::string_view documentName);

}  // namespace zorla
