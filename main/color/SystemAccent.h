#pragma once
// The desktop's accent colour, handed to every ready page now and after each
// change.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/ports/AccentSource.h"

namespace zorla {

// What the application's accent colour needs of the application that owns it.
class SystemAccentHost {
 public:
  virtual ~SystemAccentHost() = default;
  // Expires with the owner: later changes do nothing once it is gone.
  virtual std::weak_ptr<void> lifetime() = 0;
  // The desktop's accent colour; none when there is none.
  virtual AccentSource* accentSource() = 0;
  // Every ready window pushes the current accent to its page.
  virtual void pushAccentToReadyWindows() = 0;
};

class SystemAccent {
 public:
  explicit SystemAccent(SystemAccentHost& host) : host_(host) {}
  SystemAccent(const SystemAccent&) = delete;
  SystemAccent& operator=(const SystemAccent&) = delete;

  // The desktop's accent colour as sRGB hex text; none when it has none.
  std::optional<std::string> systemAccent() const;
  // Sends every later accent change to the ready windows; once, at launch.
  void observeSystemAccent();

 private:
  SystemAccentHost& host_;
};

}  // namespace zorla
