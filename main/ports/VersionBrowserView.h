#pragma once
// The version browser's window: a list of versions, a preview of the
// selected one, a line of detail, and the Done and Restore buttons. Shown
// modal in front of a document window; it reports what the person does and
// draws what it is told.
#include <memory>
#include <string>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

class WindowPort;

class VersionBrowserViewDelegate {
 public:
  // The person selected `row` of the list.
  virtual void versionRowSelected(int row) = 0;
  // Done, Escape or the window's close button.
  virtual void versionBrowserDone() = 0;
  // Restore, or Return while Restore is enabled.
  virtual void versionBrowserRestore() = 0;

 protected:
  ~VersionBrowserViewDelegate() = default;
};

class VersionBrowserView {
 public:
  virtual ~VersionBrowserView() = default;
  virtual void setRows(const std::vector<std::string>& titles) = 0;
  // Selects `row` without reporting it to the delegate.
  virtual void selectRow(int row) = 0;
  // Shows the PDF document `pdf` as the preview and answers its number of
  // pages; an error, and no preview, when it cannot be opened or is empty.
  virtual Result<int> showPreview(std::string pdf) = 0;
  virtual void clearPreview() = 0;
  virtual void setRestoreEnabled(bool enabled) = 0;
  virtual void setDetail(const std::string& text) = 0;
  // Shows the window, modal, in front of `parent`.
  virtual void present(WindowPort& parent) = 0;
  // Takes the window down; nothing reaches the delegate afterwards.
  virtual void close() = 0;
  // The toolkit's name for the kind of window it is.
  virtual std::string kind() const = 0;
};

class VersionBrowserViews {
 public:
  virtual ~VersionBrowserViews() = default;
  virtual std::unique_ptr<VersionBrowserView> make(VersionBrowserViewDelegate& delegate) = 0;
};

}  // namespace zorla
