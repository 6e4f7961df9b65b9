/*
 * Both requests run the window's own methods, which do nothing while its session has no file.
 */
#include "main/studio/UnavailableNativeServices.h"

#include "main/window/DocumentWindow.h"

namespace zorla {

void UnavailableNativeServices::browseVersions(DocumentWindow& window) { window.browseVersions(); }

void UnavailableNativeServices::revertToSaved(DocumentWindow& window) { window.revertToSaved(); }

}  // namespace zorla
