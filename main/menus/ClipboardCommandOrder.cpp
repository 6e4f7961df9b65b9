/*
 * Holds one random token at a time; each advance makes all earlier ones stale.
 */
#include "main/menus/ClipboardCommandOrder.h"

#include "projectmodel/Uuid.h"

namespace zorla {

ClipboardCommandOrder::ClipboardCommandOrder() : token_(Uuid::random()) {}

const std::string& ClipboardCommandOrder::advance() {
  token_ = Uuid::random();
  return token_;
}

}  // namespace zorla
