/*
 * Opens poppler-glib at the first call and keeps the result, failure included, for good.
 */
#include "platform/PopplerLibrary.h"

namespace zorla {

const PopplerLibrary* popplerLibrary() {
  static const std::optional<PopplerLibrary> loaded =
      openOnDemand<PopplerLibrary>("libpoppler-glib.so.8", ZORLA_ON_DEMAND_ALL(ZORLA_POPPLER_FUNCTIONS));
  return loaded ? &*loaded : nullptr;
}

}  // namespace zorla
