// Saving from the page; the flow itself is SaveFlow.
#include "main/files/SaveFlow.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

void DocumentWindow::save(const zorla::json::Object& request, BridgeReply reply) {
  // The flow holds the host no longer than the window lives.
  SaveFlow::start(std::shared_ptr<SaveHost>(shared_from_this(), &saveHost_), request, std::move(reply));
}

}  // namespace zorla
