#include "main/window/DocumentWindow.h"

namespace zorla {

// Nothing observes the desktop's accent colour yet, so there is nothing to
// push; the page keeps its own default until there is.
void DocumentWindow::pushSystemAccent() {}

}  // namespace zorla
