// Saving from the page (the flow itself is SaveFlow) and keeping the file on
// disk as a version when a project write really replaces it.
#include <system_error>

#include "main/files/SaveFlow.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

void DocumentWindow::save(const zorla::json::Object& request, BridgeReply reply) {
  // The flow holds the host no longer than the window lives.
  SaveFlow::start(std::shared_ptr<SaveHost>(shared_from_this(), &saveHost_), request, std::move(reply));
}

void DocumentWindow::recordSystemVersion(const std::filesystem::path& file, std::string_view replacement) {
  // Self-test runs keep no versions, except the one that checks them.
  if (host_.selfTest().leavesSavedFilesAlone()) return;
  std::error_code ec;
  // A first save has nothing to keep.
  if (!std::filesystem::exists(file, ec)) return;
  // Saving what the file already holds replaces nothing worth keeping.
  if (auto current = ProjectFileSafety::readBounded(file); current && *current == replacement) return;
  // A version that cannot be kept does not stop the save.
  // Revert To shows the new version at once.
  if (host_.services().versions.addVersion(file)) host_.menuInputsChanged();
}

}  // namespace zorla
