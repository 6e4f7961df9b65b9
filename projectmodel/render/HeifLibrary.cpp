#include "projectmodel/render/HeifLibrary.h"

namespace zorla {

const HeifLibrary* heifLibrary() {
  static const std::optional<HeifLibrary> loaded = [] {
    auto opened = openOnDemand<HeifLibrary>("libheif.so.1", ZORLA_ON_DEMAND_ALL(ZORLA_HEIF_FUNCTIONS));
    // Loads the codec plug-ins; reference counted by libheif and kept for the
    // life of the process.
    if (opened) opened->heif_init(nullptr);
    return opened;
  }();
  return loaded ? &*loaded : nullptr;
}

}  // namespace zorla
