/*
 * Passes a family lookup to the font service, errors included.
 */
#include "main/studio/Studio.h"

namespace zorla {

Result<zorla::json::Array> Studio::installedFaces(std::string_view family) {
  return services_.fonts.faces(family);
}

}  // namespace zorla
