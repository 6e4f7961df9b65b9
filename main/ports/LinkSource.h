#pragma once
// Links the desktop hands the application: a browser, a chat or `gio open`
// opening a link of a scheme the application registered for.
#include <functional>
#include <string>
#include <string_view>

namespace zorla {

class LinkSource {
 public:
  virtual ~LinkSource() = default;
  // From now on every link of `scheme` that reaches the application goes to
  // `receive`, on the main queue, exactly as it was received. Links that
  // arrive before this call are not links of ours.
  virtual void deliverLinks(std::string_view scheme, std::function<void(std::string)> receive) = 0;
};

}  // namespace zorla
