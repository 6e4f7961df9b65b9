#pragma once
// The native commands whose services are not part of this version yet
// (versions, reverting): each says so in an alert on its window instead of
// pretending to work.
#include "main/ports/NativeServices.h"

namespace zorla {

class UnavailableNativeServices final : public NativeServices {
 public:
  void browseVersions(DocumentWindow& window) override;
  void revertToSaved(DocumentWindow& window) override;
};

}  // namespace zorla
