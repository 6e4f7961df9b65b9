// Opening projects. Reading and validating project files is not wired into
// the application yet: each entry says so instead of pretending to succeed.
#include "main/DocumentWindow.h"
#include "main/Studio.h"

namespace zorla {

namespace {
Error openingUnavailable() { return Error::own("Opening project files is not available in this version.", 1); }
}  // namespace

void Studio::openFiles(const std::vector<std::filesystem::path>& files) {
  if (!started_) {
    pendingFiles_.insert(pendingFiles_.end(), files.begin(), files.end());
    return;
  }
  for (const auto& file : files) (void)openURL(file);
}

bool Studio::openURL(const std::filesystem::path&) {
  auto window = active();
  showError("Unable to open project", openingUnavailable(), window.get());
  return false;
}

Result<void> Studio::chooseOpen(const std::shared_ptr<DocumentWindow>&, std::function<void()>) {
  return openingUnavailable();
}

Result<bool> Studio::openRaw(std::string_view) { return openingUnavailable(); }

}  // namespace zorla
