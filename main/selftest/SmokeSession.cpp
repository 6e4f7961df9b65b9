/*
 * Rebinds a window to a file by replacing its whole session, keeping the session's other fields.
 */
#include "main/selftest/SmokeSession.h"

#include <utility>

#include "main/window/DocumentWindow.h"

namespace zorla {

void bindToFile(DocumentWindow& window, const std::filesystem::path& file) {
  auto session = window.session();
  session.file = file;
  window.setSession(std::move(session));
}

}  // namespace zorla
