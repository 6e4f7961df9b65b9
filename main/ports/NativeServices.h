#pragma once
// The window services that native menu commands start: the version browser
// and reverting to the saved file. Each runs on the window it is given; how
// it reports trouble is its own.

namespace zorla {

class DocumentWindow;

class NativeServices {
 public:
  virtual ~NativeServices() = default;
  virtual void browseVersions(DocumentWindow& window) = 0;
  virtual void revertToSaved(DocumentWindow& window) = 0;
};

}  // namespace zorla
