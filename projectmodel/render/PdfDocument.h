#pragma once
// A PDF document written into memory with cairo-pdf: per-page media boxes,
// title and creator entries, and a status check after every page so that a
// context that failed part-way never yields a blank document reported as done.
#include <cairo.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/render/CairoRef.h"

namespace zorla {

class PdfDocument {
 public:
  // Largest document this writer produces; beyond it the document fails.
  static constexpr std::size_t maxBytes = 256 * 1024 * 1024;

  PdfDocument(double width, double height, std::string_view title, std::string_view creator);
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // The one drawing context of the document; nullptr when it could not be made.
  cairo_t* context() const { return context_.get(); }
  bool ok() const;

  // Sets the media box of the page about to be drawn (before any drawing on it).
  bool beginPage(double width, double height);
  // Ends the page; false when the context or the document has failed.
  bool endPage();
  // Closes the document and returns its bytes, or nothing when anything failed.
  std::optional<std::string> finish();

 private:
  static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length);

  std::string bytes_;
  bool overflow_ = false;
  CairoSurface surface_;
  CairoContext context_;
};

}  // namespace zorla
