#pragma once
// The application's door for links: the platform offers it every argument
// and every URI the desktop hands over, and it passes those of the
// registered scheme to their receiver instead of treating them as files.
#include <functional>
#include <string>
#include <string_view>

#include "main/ports/LinkSource.h"
#include "main/ports/MainQueue.h"

namespace zorla {

class DesktopLinks final : public LinkSource {
 public:
  explicit DesktopLinks(MainQueue& queue) : queue_(queue) {}

  void deliverLinks(std::string_view scheme, std::function<void(std::string)> receive) override;
  // True when `text` is a link of the registered scheme (the scheme compared
  // without regard to letter case, as URL schemes are); it then reaches the
  // receiver, byte for byte, on the next turn. False before registration.
  bool offer(std::string_view text);

 private:
  MainQueue& queue_;
  std::string scheme_;
  std::function<void(std::string)> receive_;
};

}  // namespace zorla
