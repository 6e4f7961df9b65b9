#include "main/DocumentWindow.h"
#include "main/Studio.h"

namespace zorla {

// The self-test harness takes each ready window from here; without it a
// self-test run simply keeps its windows open.
void Studio::runSmoke(const std::shared_ptr<DocumentWindow>&) {}

}  // namespace zorla
