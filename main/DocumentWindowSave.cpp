#include "main/DocumentWindow.h"

namespace zorla {

// Writing projects and exports from the page is not wired in yet; the page
// is told so rather than shown a save that did not happen.
void DocumentWindow::save(const zorla::json::Object&, BridgeReply reply) {
  reply.reject("Saving is not available in this version.");
}

}  // namespace zorla
