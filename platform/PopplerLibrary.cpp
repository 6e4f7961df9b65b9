#include "platform/PopplerLibrary.h"

namespace zorla {

const PopplerLibrary* popplerLibrary() {
  static const std::optional<PopplerLibrary> loaded =
      openOnDemand<PopplerLibrary>("libpoppler-glib.so.8", [](void* library, PopplerLibrary& functions) {
        return true ZORLA_POPPLER_FUNCTIONS(ZORLA_ON_DEMAND_FIND);
      });
  return loaded ? &*loaded : nullptr;
}

}  // namespace zorla
