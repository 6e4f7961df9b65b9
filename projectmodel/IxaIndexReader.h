#pragma once
// What the search importer takes from a project file, read in one pass over
// its bytes without building the JSON document: the summary, the number of
// pages kept and the modification date. For any bytes it gives what
// IxaProject::parse followed by summary() gives (the same errors included),
// at the cost of the parse alone: a 40 MB project no longer needs several
// times its size in memory to be indexed.
#include <cstddef>
#include <optional>
#include <string_view>

#include "projectmodel/IxaProject.h"
#include "projectmodel/IxaSummary.h"
#include "projectmodel/Result.h"

namespace zorla {

struct IxaIndexEntry {
  IxaSummary summary;
  // IxaProject::pages.size(): at most IxaProject::pageLimit.
  std::size_t pageCount = 0;
  std::optional<IxaDate> updated;

  static Result<IxaIndexEntry> read(std::string_view data);
};

}  // namespace zorla
