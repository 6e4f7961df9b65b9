#pragma once
// Makes fake window parts and keeps pointers to them for the test.
#include <functional>
#include <vector>

#include "main/ports/WindowFactory.h"
#include "tests/fakes/FakeWebPort.h"
#include "tests/fakes/FakeWindowPort.h"

namespace zorla {

class FakeWindowFactory final : public WindowFactory {
 public:
  WindowParts makeDocumentWindow(const WindowSpec& spec) override {
    specs.push_back(spec);
    auto window = std::make_unique<FakeWindowPort>(WindowFrame{0, 0, double(spec.width), double(spec.height)}, screens);
    auto web = std::make_unique<FakeWebPort>();
    web->onCall = onWebCall;
    windows.push_back(window.get());
    webs.push_back(web.get());
    window->setTitle(spec.title);
    return WindowParts{std::move(window), std::move(web)};
  }

  // Given to each web view made from now on as its onCall.
  std::function<void(const FakeWebPort::Call&)> onWebCall;
  std::vector<WindowFrame> screens{{0, 0, 1920, 1080}};
  std::vector<WindowSpec> specs;
  std::vector<FakeWindowPort*> windows;
  std::vector<FakeWebPort*> webs;
};

}  // namespace zorla
