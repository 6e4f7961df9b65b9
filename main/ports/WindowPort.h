#pragma once
// A document window's top-level window: title, edited mark, represented file,
// frame and the events the application reacts to. The web view is its content.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/DragDrop.h"
#include "main/ports/WindowFrame.h"

namespace zorla {

// The row of tabs drawn above a window's content while it is one of a tab
// group (or while the tab bar is asked for): one entry per member, in order.
struct TabStrip {
  struct Tab {
    std::string title;
    bool edited = false;
  };
  std::vector<Tab> tabs;
  std::size_t selected = 0;
  // A click on a tab, and on its close button.
  std::function<void(std::size_t index)> select;
  std::function<void(std::size_t index)> close;
};

class WindowPortDelegate {
 public:
  // The user asked to close; false keeps the window open.
  virtual bool windowShouldClose() = 0;
  // The window is closing (after a permitted request, or close()).
  virtual void windowWillClose() = 0;
  virtual void windowDidBecomeKey() = 0;
  // A hidden window was shown again (present() or show()), before any focus
  // report: a background tab brought forward this way becomes its group's
  // selected tab.
  virtual void windowDidShow() = 0;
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

  // Maps the window without asking for focus. Both tell the delegate when
  // the window was hidden.
  virtual void show() = 0;
  // Makes the window key and brings it to the front.
  virtual void present() = 0;
  // Gives the page the keyboard, unless it has it: a menu chosen with the
  // mouse leaves it on the menu bar.
  virtual void focusContent() = 0;
  // Closes without asking the delegate; windowWillClose still runs.
  virtual void close() = 0;
  virtual bool isVisible() const = 0;
  // Minimised (iconified) by the user or the window manager.
  virtual bool isMinimized() const = 0;

  // Window tabs. Windows with equal tabbing identifiers may be gathered as
  // tabs of one group; a background tab is a window hidden without closing.
  virtual void setTabbingIdentifier(std::string identifier) = 0;
  virtual std::string tabbingIdentifier() const = 0;
  virtual void hide() = 0;
  // None removes the strip.
  virtual void setTabStrip(std::optional<TabStrip> strip) = 0;
  // Drops onto the window and drags out of its page; nullptr detaches.
  virtual void setDragDropDelegate(DragDropDelegate* delegate) = 0;
};

}  // namespace zorla
