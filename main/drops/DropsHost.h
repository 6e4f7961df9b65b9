#pragma once
// What a window's drops need from the window that owns them: its page and
// top-level window, whether it is closed, the open panel and main queue of
// the desktop, opening a project, and where failures show.
#include <filesystem>
#include <memory>
#include <string_view>

#include "projectmodel/Error.h"

namespace zorla {

class MainQueue;
class Panels;
class WebPort;
class WindowPort;

class DropsHost {
 public:
  virtual ~DropsHost() = default;

  // Expires with the window (and the drops it owns); a callback that
  // arrives later holds it while it runs.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual bool isClosed() const = 0;
  virtual WebPort& web() = 0;
  virtual WindowPort& window() = 0;
  virtual Panels& panels() = 0;
  virtual MainQueue& queue() = 0;
  // Opens `file` as File > Open would; a failure shows its own alert.
  virtual bool openProject(const std::filesystem::path& file) = 0;
  // Shows a failure on the window.
  virtual void showError(std::string_view title, const Error& error) = 0;
};

}  // namespace zorla
