// The index reads project files in one pass without building the document;
// for any bytes it must agree with the project reader followed by the
// summary, errors included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "projectmodel/IxaIndexReader.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/IxaSummary.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  const auto project = zorla::IxaProject::parse(data);
  const auto indexed = zorla::IxaIndexEntry::read(data);
  require(project.ok() == indexed.ok());
  if (!project.ok()) {
    require(project.error() == indexed.error() && project.error().detail == indexed.error().detail);
    return 0;
  }
  const zorla::IxaSummary s = project->summary();
  const zorla::IxaSummary& t = indexed->summary;
  require(s.title == t.title && s.details == t.details && s.pages == t.pages && s.layers == t.layers);
  require(s.fonts == t.fonts && s.text == t.text && s.layerCount == t.layerCount);
  require(project->pages.size() == indexed->pageCount && project->updated == indexed->updated);
  return 0;
}
