// Drawing untrusted projects and images. An input whose first non-blank byte
// is "{" is read as a project file: its cover is drawn into a small surface
// and its PDF preview is made. Anything else goes straight to the image
// decoder. Besides memory errors, this checks that drawing never leaves the
// context in an error state and that a project that parses always yields a PDF.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "projectmodel/IxaProject.h"
#include "projectmodel/render/CairoRef.h"
#include "projectmodel/render/ImageDecoder.h"
#include "projectmodel/render/IxaPreview.h"
#include "projectmodel/render/IxaRenderer.h"

namespace {

void drawProject(std::string_view text) {
  auto project = zorla::IxaProject::parse(text);
  if (!project) return;

  zorla::CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 64, 48));
  zorla::CairoContext cr(cairo_create(surface.get()));
  {
    zorla::IxaRenderer renderer(cr.get());
    if (auto cover = zorla::IxaPreview::cover(*project)) {
      renderer.draw(*cover, zorla::Rect(0, 0, 64, 48), zorla::Color{1, 1, 1, 1});
    }
    for (const auto& page : zorla::IxaPreview::scenes(*project).pages) {
      renderer.draw(page.scene, zorla::Rect(8, 4, 48, 40), std::nullopt);
    }
  }
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) std::abort();

  if (zorla::IxaPreview::pdf(*project).empty()) std::abort();
}

}  // namespace

// Pango 1.50 loses some fontconfig patterns while matching fonts (seen with
// fontconfig 2.14 on Debian 12), and libheif 1.15 loses a dav1d data buffer
// when an AV1 image fails to decode; those allocations belong to the
// libraries below and are not ours to free.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\nleak:libdav1d.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && text[first] == '{') {
    drawProject(text);
  } else {
    (void)zorla::ImageDecoder::decode(std::span(data, size), 64);
  }
  return 0;
}
