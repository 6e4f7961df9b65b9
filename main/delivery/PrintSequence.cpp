/*
 * Builds the print order in steps that depend on their sequence: ranges become a page list, even
 * or odd is picked by position in it, and only then is the result reversed and multiplied into
 * copies. Reversing therefore never changes which pages are picked.
 */
#include "main/delivery/PrintSequence.h"

#include <algorithm>

namespace zorla {

std::vector<int> printSequence(int pageCount, const PrintSelection& selection) {
  std::vector<int> chosen;
  if (selection.ranges.empty()) {
    for (int i = 0; i < pageCount; ++i) chosen.push_back(i);
  } else {
    for (const auto& [first, last] : selection.ranges) {
      // A range from -2 to 1 yields 0 and 1; one wholly outside the document yields nothing.
      for (int i = std::max(first, 0); i <= std::min(last, pageCount - 1); ++i) chosen.push_back(i);
    }
  }
  std::vector<int> set;
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    // `i` is the position, not the page: ranges giving 2, 3, 4 put page 3 at i = 1, so it alone is
    // even.
    const bool even = i % 2 == 1;
    if (selection.pageSet == PrintSelection::PageSet::all ||
        (selection.pageSet == PrintSelection::PageSet::even) == even) {
      set.push_back(chosen[i]);
    }
  }
  if (selection.reverse) std::reverse(set.begin(), set.end());
  const int copies = std::max(selection.copies, 1);
  std::vector<int> sequence;
  sequence.reserve(set.size() * static_cast<std::size_t>(copies));
  if (selection.collate) {
    for (int c = 0; c < copies; ++c) sequence.insert(sequence.end(), set.begin(), set.end());
  } else {
    for (int page : set) sequence.insert(sequence.end(), static_cast<std::size_t>(copies), page);
  }
  return sequence;
}

std::string printFileBaseName(std::string_view documentName) {
  std::string name(documentName);
  std::replace(name.begin(), name.end(), '/', '-');
  std::replace(name.begin(), name.end(), '\0', '-');
  return name.empty() ? std::string("Zorla") : name;
}

}  // namespace zorla
