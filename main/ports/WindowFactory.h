#pragma once
// Makes the window and web view of one document window, the web view already
// the window's content.
#include <memory>
#include <string>

#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"

namespace zorla {

struct WindowSpec {
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  std::string title;
  // All windows of a self-test run share one non-persistent website data
  // store; other runs use the persistent default one.
  bool ephemeralStore = false;
};

struct WindowParts {
  std::unique_ptr<WindowPort> window;
  std::unique_ptr<WebPort> web;
};

class WindowFactory {
 public:
  virtual ~WindowFactory() = default;
  virtual WindowParts makeDocumentWindow(const WindowSpec& spec) = 0;
};

}  // namespace zorla
