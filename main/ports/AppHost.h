#pragma once
// The process around the application: its exit, its standard error and its
// place among the desktop's applications.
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
};

}  // namespace zorla
