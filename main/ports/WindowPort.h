#pragma once
// A document window's top-level window: title, edited mark, represented file,
// frame and the events the application reacts to. The web view is its content.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "main/window/WindowFrame.h"

namespace zorla {

class WindowPortDelegate {
 public:
  // The user asked to close; false keeps the window open.
  virtual bool windowShouldClose() = 0;
  // The window is closing (after a permitted request, or close()).
  virtual void windowWillClose() = 0;
  virtual void windowDidBecomeKey() = 0;
  virtual void windowDidResignKey() = 0;
  virtual void windowDidMove() = 0;
  virtual void windowDidResize() = 0;

 protected:
  ~WindowPortDelegate() = default;
};

class WindowPort {
 public:
  virtual ~WindowPort() = default;

  virtual void setDelegate(WindowPortDelegate* delegate) = 0;

  virtual void setTitle(const std::string& title) = 0;
  virtual std::string title() const = 0;
  // The "unsaved changes" mark of the title bar.
  virtual void setEdited(bool edited) = 0;
  virtual bool edited() const = 0;
  virtual void setRepresentedFile(const std::optional<std::filesystem::path>& file) = 0;
  virtual std::optional<std::filesystem::path> representedFile() const = 0;

  virtual WindowFrame frame() const = 0;
  virtual void setFrame(const WindowFrame& frame) = 0;
  // The usable areas of the connected screens, the primary one first.
  virtual std::vector<WindowFrame> screens() const = 0;

  // Maps the window without asking for focus.
  virtual void show() = 0;
  // Makes the window key and brings it to the front.
  virtual void present() = 0;
  // Closes without asking the delegate; windowWillClose still runs.
  virtual void close() = 0;
  virtual bool isVisible() const = 0;
  // Minimised (iconified) by the user or the window manager.
  virtual bool isMinimized() const = 0;
};

}  // namespace zorla
