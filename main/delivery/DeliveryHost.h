#pragma once
// What a window's delivery needs from the window that owns it: its page and
// top-level window, whether it is ready or closed, the printer, share picker
// and sheets of the desktop, the clipboard's Copy, and where failures show.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "projectmodel/Error.h"

namespace zorla {

class Printing;
class SelfTestHooks;
class SharePicker;
class Sheets;
class WebPort;
class WindowPort;

class DeliveryHost {
 public:
  virtual ~DeliveryHost() = default;

  // Expires with the window (and the delivery it owns); a callback that
  // arrives later holds it while it runs.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual bool ready() const = 0;
  virtual bool isClosed() const = 0;
  virtual WebPort& web() = 0;
  virtual WindowPort& window() = 0;
  // The document's name as the page reported it, the window's initial
  // title before it did.
  virtual std::string documentName() const = 0;
  // Shows a failure on the window.
  virtual void showError(std::string_view title, const Error& error) = 0;
  // Menu validation reads whether a delivery is outstanding: a change
  // queues a validation pass.
  virtual void menuInputsChanged() = 0;
  // The desktop's printing and share picker; nullptr where there is none.
  virtual Printing* printing() = 0;
  virtual SharePicker* sharing() = 0;
  virtual Sheets& sheets() = 0;
  // Puts the shared file on the clipboard, which keeps its folder from then
  // on; false when the clipboard refused it.
  virtual bool offerSharedFile(const std::filesystem::path& file) = 0;
  virtual SelfTestHooks& selfTest() = 0;
};

}  // namespace zorla
