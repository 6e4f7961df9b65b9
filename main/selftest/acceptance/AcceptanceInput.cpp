// The acceptance run's mouse, key and wheel events, through the synthetic input
// port; a run without one cannot send them.
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

bool SelfTestRun::mouse(DocumentWindow& window, MouseEventType type, double x, double y, std::uint32_t modifiers) {
  if (!app().services().input || !app().services().input->mouse(window.web(), type, x, y, modifiers)) {
    smokeFail("mouse event");
    return false;
  }
  return true;
}

bool SelfTestRun::key(DocumentWindow& window, std::string_view characters, std::uint16_t keyCode, std::uint32_t modifiers) {
  if (!app().services().input || !app().services().input->key(window.web(), characters, keyCode, modifiers)) {
    smokeFail("key event");
    return false;
  }
  return true;
}

bool SelfTestRun::scroll(DocumentWindow& window, double x, double y, int value, std::uint32_t modifiers) {
  if (!app().services().input || !app().services().input->scroll(window.web(), x, y, value, modifiers)) {
    smokeFail("wheel event");
    return false;
  }
  return true;
}

}  // namespace zorla
