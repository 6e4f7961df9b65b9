#pragma once
// Printing on GTK: poppler opens the PDF; a print to a file draws its pages
// into a Cairo PDF surface on the spot (GtkPrintOperation's export runs a
// nested main loop); the print dialog is our own GtkPrintUnixDialog, and its
// Print button draws the pages into a GtkPrintJob for the very printer it
// chose (virtual ones such as "Print to File" included), with its settings
// and paper, and sends it.
#include "main/ports/MainQueue.h"
#include "main/ports/Printing.h"

namespace zorla {

class GtkPrinting final : public Printing {
 public:
  explicit GtkPrinting(MainQueue& queue) : queue_(queue) {}
  std::shared_ptr<PrintDocument> open(std::string bytes) override;

 private:
  MainQueue& queue_;
};

}  // namespace zorla
