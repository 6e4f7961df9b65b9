#pragma once
// The window services that native menu commands start: printing and sharing
// the page's exports, the version browser and reverting to the saved file.
// Each runs on the window it is given; how it reports trouble is its own.
#include <string_view>

namespace zorla {

class DocumentWindow;

class NativeServices {
 public:
  virtual ~NativeServices() = default;
  // Prints the page's PDF export with the print dialog.
  virtual void printDocument(DocumentWindow& window) = 0;
  // Shares the export of `kind` ("share", "share-png", "share-pdf",
  // "share-project") through the share picker.
  virtual void shareDocument(DocumentWindow& window, std::string_view kind) = 0;
  virtual void browseVersions(DocumentWindow& window) = 0;
  virtual void revertToSaved(DocumentWindow& window) = 0;
};

}  // namespace zorla
