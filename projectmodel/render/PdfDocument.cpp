/*
 * Streams cairo's PDF output through a write callback into a string held by the object. A failure
 * in the surface, the context or the size cap shows up in one status test, which the page calls
 * make before and after their work. Pages run as begin, draw, end, and finishing comes last
 * because it gives the bytes away.
 */
#include "projectmodel/render/PdfDocument.h"

#include <cairo-pdf.h>

#include <cmath>
#include <string>

namespace zorla {

namespace {
bool validSize(double w, double h) { return std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0; }
}  // namespace

PdfDocument::PdfDocument(double width, double height, std::string_view title,
                         std::string_view creator) {
  if (!validSize(width, height)) return;
  // Cairo keeps `this` for its callback, so the object must stay at one address while the surface
  // lives.
  surface_.reset(cairo_pdf_surface_create_for_stream(write, this, width, height));
  if (cairo_surface_status(surface_.get()) != CAIRO_STATUS_SUCCESS) return;
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_TITLE, std::string(title).c_str());
  cairo_pdf_surface_set_metadata(surface_.get(), CAIRO_PDF_METADATA_CREATOR,
                                 std::string(creator).c_str());
  context_.reset(cairo_create(surface_.get()));
}

bool PdfDocument::ok() const {
  return context_ && !overflow_ && cairo_status(context_.get()) == CAIRO_STATUS_SUCCESS &&
         cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS;
}

bool PdfDocument::beginPage(double width, double height) {
  if (!ok() || !validSize(width, height)) return false;
  cairo_pdf_surface_set_size(surface_.get(), width, height);
  return ok();
}

bool PdfDocument::endPage() {
  if (!ok()) return false;
  cairo_show_page(context_.get());
  return ok();
}

std::optional<std::string> PdfDocument::finish() {
  if (!ok()) return std::nullopt;
  // With the context gone, ok() stays false, so a second finish() returns nothing.
  context_.reset();
  cairo_surface_finish(surface_.get());
  // Finishing the surface can still write bytes, so the status and the cap are tested again
  // afterwards.
  const bool fine = cairo_surface_status(surface_.get()) == CAIRO_STATUS_SUCCESS && !overflow_;
  surface_.reset();
  if (!fine || bytes_.empty()) return std::nullopt;
  return std::move(bytes_);
}

cairo_status_t PdfDocument::write(void* closure, const unsigned char* data, unsigned int length) {
  auto* self = static_cast<PdfDocument*>(closure);
  // The size never exceeds maxBytes, so this subtraction cannot wrap.
  if (self->overflow_ || length > maxBytes - self->bytes_.size()) {
    self->overflow_ = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  self->bytes_.append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace zorla
