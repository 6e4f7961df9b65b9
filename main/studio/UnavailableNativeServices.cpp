#include "main/studio/UnavailableNativeServices.h"

#include <string>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {
void unavailable(DocumentWindow& window, std::string_view title, std::string sentence) {
  window.studio().showError(title, Error::own(std::move(sentence), 1), &window);
}
}  // namespace

void UnavailableNativeServices::browseVersions(DocumentWindow& window) {
  unavailable(window, "Unable to browse versions", "Browsing versions is not available in this version.");
}

void UnavailableNativeServices::revertToSaved(DocumentWindow& window) {
  unavailable(window, "Unable to revert", "Reverting to the saved file is not available in this version.");
}

}  // namespace zorla
