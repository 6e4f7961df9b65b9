#pragma once
// The process around the application: its exit, its standard error and its
// place among the desktop's applications.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zorla {

class AppHost {
 public:
  virtual ~AppHost() = default;
  // Ends the process with `status`; buffered standard output is flushed.
  // Callers return right after it, so a fake may record and come back.
  virtual void exit(int status) = 0;
  // Writes `text` as it is to standard error.
  virtual void writeError(std::string_view text) = 0;
  // Writes `text` as it is to standard output and flushes it.
  virtual void writeOutput(std::string_view text) = 0;
  // Takes the focus from other applications.
  virtual void activate() = 0;
  // Shows a web address in the user's default browser.
  virtual void openInBrowser(std::string_view url) = 0;
  // Hands `uri` to this application as the desktop would open it: over the
  // session bus, to our own name. `done` gets the bus error's message, or
  // nothing once the call was delivered.
  virtual void openThroughBus(std::string_view uri, std::function<void(std::optional<std::string>)> done) = 0;
  // A folder of this user's own for the application's records of running
  // processes ($XDG_RUNTIME_DIR/zorla); none when the desktop gives none.
  virtual std::optional<std::filesystem::path> runtimeFolder() const = 0;
};

}  // namespace zorla
