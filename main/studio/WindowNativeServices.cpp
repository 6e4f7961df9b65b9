/*
 * Both requests pass through the window's versions() object; this adapter adds no state or checks.
 */
#include "main/studio/WindowNativeServices.h"

#include "main/window/DocumentWindow.h"

namespace zorla {

void WindowNativeServices::browseVersions(DocumentWindow& window) { window.versions().browseVersions(); }

void WindowNativeServices::revertToSaved(DocumentWindow& window) { window.versions().revertToSaved(); }

}  // namespace zorla
