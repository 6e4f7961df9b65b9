#pragma once
// The native menu services as the window itself provides them: browsing
// versions and reverting both run on the document window's versions
// (main/versions/).
#include "main/ports/NativeServices.h"

namespace zorla {

class WindowNativeServices final : public NativeServices {
 public:
  void browseVersions(DocumentWindow& window) override;
  void revertToSaved(DocumentWindow& window) override;
};

}  // namespace zorla
