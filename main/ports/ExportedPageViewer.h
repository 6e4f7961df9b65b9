#pragma once
// A page the application exported, opened from disk the way a person would
// open it: in a window of its own with nothing of the editor (no bridge, no
// injected scripts, a web engine and a data store of its own), so what runs
// there proves the export works on its own. Used by the acceptance run.
#include <filesystem>
#include <memory>
#include <string_view>

#include "main/ports/WebPort.h"

namespace zorla {

class ExportedPage {
 public:
  // Hides the window and lets go of the view.
  virtual ~ExportedPage() = default;
  virtual bool isLoading() const = 0;
  // Runs `body` as an async function in the page's world of the main frame;
  // `done` runs later on the main queue.
  virtual void run(std::string_view body, PageCompletion done) = 0;
};

class ExportedPageViewer {
 public:
  virtual ~ExportedPageViewer() = default;
  // Starts loading `file`; the page may read files under `root` and nothing
  // else on disk. The window is shown behind the others and never takes the
  // focus.
  virtual std::unique_ptr<ExportedPage> open(const std::filesystem::path& file, const std::filesystem::path& root) = 0;
};

}  // namespace zorla
