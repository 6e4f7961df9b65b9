#include "projectmodel/render/HeifLibrary.h"

namespace zorla {

const HeifLibrary* heifLibrary() {
  static const std::optional<HeifLibrary> loaded = [] {
    auto opened = openOnDemand<HeifLibrary>("libheif.so.1", [](void* library, HeifLibrary& functions) {
      return true ZORLA_HEIF_FUNCTIONS(ZORLA_ON_DEMAND_FIND);
    });
    // Loads the codec plug-ins; reference counted by libheif and kept for the
    // life of the process.
    if (opened) opened->heif_init(nullptr);
    return opened;
  }();
  return loaded ? &*loaded : nullptr;
}

}  // namespace zorla
