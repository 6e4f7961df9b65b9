#pragma once
// The desktop's native services behind the NativeServices port. Every one of
// them is available now: browsing versions and reverting go to the window
// itself (main/versions/).
#include "main/ports/NativeServices.h"

namespace zorla {

class UnavailableNativeServices final : public NativeServices {
 public:
  void browseVersions(DocumentWindow& window) override;
  void revertToSaved(DocumentWindow& window) override;
};

}  // namespace zorla
