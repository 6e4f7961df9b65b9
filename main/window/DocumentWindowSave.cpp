// Saving from the page; the flow itself is SaveFlow.
#include "main/files/SaveFlow.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void DocumentWindow::save(const zorla::json::Object& request, BridgeReply reply) {
  SaveFlow::start(*this, request, std::move(reply));
}

}  // namespace zorla
