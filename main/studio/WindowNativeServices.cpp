#include "main/studio/WindowNativeServices.h"

#include "main/window/DocumentWindow.h"

namespace zorla {

void WindowNativeServices::browseVersions(DocumentWindow& window) { window.browseVersions(); }

void WindowNativeServices::revertToSaved(DocumentWindow& window) { window.revertToSaved(); }

}  // namespace zorla
