// The self-tests that this build does not carry yet. Each starts like the
// real run would (once, on its first ready window) and ends it at once with
// a failure line, so a launch with its flag never passes for a run that did
// not happen. Each is replaced by its own file when the run arrives.
#include <string>
#include <utility>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

void unavailable(Studio& studio, const char* run) {
  auto& hooks = studio.hooks();
  if (hooks.smokeStage != 0) return;
  hooks.smokeStage = 1;
  studio.smokeFail(std::string(run) + " self-test is not available in this build");
}

}  // namespace

void Studio::runAcceptanceSmoke(const std::shared_ptr<DocumentWindow>& window) {
  // This run takes windows through the one-shot hook itself as well.
  if (hooks_.smokeReadyOverride) {
    auto hook = std::exchange(hooks_.smokeReadyOverride, nullptr);
    hook(window);
    return;
  }
  unavailable(*this, "acceptance");
}

}  // namespace zorla
