#pragma once
// Printing a finished PDF: the document as the desktop's PDF library opens
// it, drawn page by page onto the paper, either into a PDF file on the
// default paper or through the desktop's print dialog onto the printer and
// paper chosen there.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "main/ports/Sheets.h"
#include "projectmodel/Result.h"

namespace zorla {

class WindowPort;

// A print dialog that is up. Destroying it closes the dialog if it still is,
// without a word to whoever waits for its end.
class PrintPanel {
 public:
  virtual ~PrintPanel() = default;
  // What the window's attached sheet says about it.
  virtual SheetInfo sheet() const = 0;
  // Ends the dialog as if answered `response` (0 = Cancel).
  virtual void end(int response) = 0;
};

class PrintDocument {
 public:
  virtual ~PrintDocument() = default;
  virtual int pageCount() const = 0;
  // Draws every page, scaled to fit the paper's printable area and turned a
  // quarter when its orientation differs from the paper's, into a new PDF at
  // `destination`; the file is complete when this returns.
  virtual Result<void> saveAs(const std::filesystem::path& destination, std::string_view title) = 0;
  // Shows the print dialog, modal and transient for `window`, proposing
  // `request.outputName` (no extension) for a print to a file; its Print
  // button sends the pages, as printSequence picks them, to the printer the
  // dialog chose with its settings and paper, without another dialog. The job
  // keeps the document alive. `request.ended` runs once, later on the main
  // queue, when the dialog has gone (answered, closed or ended); it is taken
  // out of the panel first, so it may destroy the panel. `request.failed`
  // runs on the main queue if the job cannot be made or sent, even after the
  // panel is gone.
  struct DialogRequest {
    std::string title;
    std::string outputName;
    std::function<void()> ended;
    std::function<void(Error)> failed;
  };
  virtual Result<std::unique_ptr<PrintPanel>> showDialog(WindowPort& window, DialogRequest request) = 0;
};

class Printing {
 public:
  virtual ~Printing() = default;
  // The PDF `bytes` hold; nullptr when they are no PDF the library can open.
  virtual std::shared_ptr<PrintDocument> open(std::string bytes) = 0;
};

}  // namespace zorla
