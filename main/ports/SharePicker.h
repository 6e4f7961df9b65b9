#pragma once
// The desktop's side of sharing a file: the applications that open files of
// its type, a popover next to the window that lists what may be done with
// it, and opening the file in a chosen application.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

class WindowPort;

struct ShareService {
  // The desktop's application id, or one of the application's own services.
  std::string id;
  std::string title;
  bool operator==(const ShareService&) const = default;
};

// A picker that is up. Destroying it takes it down without a word to
// whoever waits for its choice.
class SharePopup {
 public:
  virtual ~SharePopup() = default;
  // Dismisses it without a choice.
  virtual void close() = 0;
};

class SharePicker {
 public:
  // The picker points at a 1 x 1 rectangle this far in from the web view's
  // bottom right corner, and opens above it.
  static constexpr int kAnchorInsetX = 160;
  static constexpr int kAnchorInsetY = 40;

  virtual ~SharePicker() = default;
  // The applications the desktop registers for the file's content type:
  // recommended ones first, then the others, each once, this one left out.
  virtual std::vector<ShareService> applications(const std::filesystem::path& file) = 0;
  // Shows `services` next to `window`. `chosen` runs once, later on the main
  // queue, with the index chosen, or none when the picker was dismissed; it
  // is taken out of the picker first, so it may destroy the picker.
  virtual std::unique_ptr<SharePopup> show(WindowPort& window, std::vector<ShareService> services,
                                           std::function<void(std::optional<std::size_t>)> chosen) = 0;
  // Opens `file` in the application `service` names; `done` runs later on
  // the main queue with the error, if any.
  virtual void open(const ShareService& service, const std::filesystem::path& file,
                    std::function<void(std::optional<Error>)> done) = 0;
};

}  // namespace zorla
