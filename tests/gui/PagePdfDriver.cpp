// Drives the real application's page to write its PDF of a project with
// pictures (a JPEG, a PNG with transparency and an SVG), a gradient, a
// half-opaque layer and a clipping layer: the page's own picture decoding
// and compression run in the web view. poppler must find the three pictures
// and draw the colours the canvas shows at sample points, and the page's PNG
// must reach a child that sticks out of a frame that does not clip.
//   gui_page_pdf_driver
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <cairo.h>
#include <poppler.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

// Before GuiDriver.h: its X11 macros (Bool) would break Boost.JSON.
#include "main/studio/Studio.h"
#include "projectmodel/Base64.h"
#include "projectmodel/render/ImageEncoder.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace json = zorla::json;

// Builds a small project of layers, has the application export it, and compares first the PDF and
// then the PNG with a table of expected colours. Control runs as a chain of callbacks: start opens
// the project, askForPdf fetches the PDF as Base64, check renders it through poppler and cairo,
// and askForPng runs only when check has passed. A failing step calls finish with its reason, and
// the last step calls it with the verdict. The coordinates in project and the points in kSamples
// describe the same drawing, so they have to change together.
constexpr auto kPatience = 40s;
// Goes into the project's JSON as its name and is also what openProject and shownProject are
// given, so all three stay in step.
constexpr const char* kName = "Page PDF Check";

// A picture of `w` × `h` whose pixels `colour(x)` gives, encoded by `encode`.
template <typename Encode>
std::string picture(int w, int h, std::array<std::uint8_t, 4> (*colour)(int x), Encode encode) {
  // Pixels start empty and are appended row by row, four bytes each in red, green, blue, alpha
  // order, ending at w * h * 4 bytes.
  zorla::ImageEncoder::Rgba image{w, h, {}};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto c = colour(x);
      image.pixels.insert(image.pixels.end(), c.begin(), c.end());
    }
  }
  return "data:" + std::string(encode.mime) + ";base64," + zorla::Base64::encode(encode.run(image).value());
}

// Pairs a MIME type with its encoder, so the data URI that picture builds cannot announce one
// format and carry another.
struct Png {
  const char* mime = "image/png";
  static auto run(const zorla::ImageEncoder::Rgba& i) { return zorla::ImageEncoder::png(i); }
};
struct Jpeg {
  const char* mime = "image/jpeg";
  static auto run(const zorla::ImageEncoder::Rgba& i) { return zorla::ImageEncoder::jpeg(i); }
};

// Nodes form one flat list: parentId makes the tree, a later node draws over an earlier one, and x
// and y are page coordinates even for children. That is why "spill" at x 100 starts 20 inside
// "window", which begins at 80.
std::string project() {
  // One flat colour leaves lossy compression little to alter, and 40 by 20 has the same 2:1 shape
  // as its 80 by 40 layer.
  const std::string jpeg = picture(40, 20, [](int) { return std::array<std::uint8_t, 4>{0x20, 0x60, 0xc0, 255}; }, Jpeg{});
  // Left half opaque green, right half transparent.
  const std::string png = picture(20, 20, [](int x) {
    // The layer shows these 20 columns at double size from x 100, so the sample at 105 lands in
    // opaque column 2 and the one at 135 in transparent column 17.
    return x < 10 ? std::array<std::uint8_t, 4>{0, 0xc0, 0, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 0};
  }, Png{});
  const std::string svg = "data:image/svg+xml;base64," +
                          zorla::Base64::encode(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                                                R"(<rect width="10" height="10" fill="#ff8000"/></svg>)");
  // The children of "faded" overlap from x 20 to 40. Blended as one layer at half they give 128
  // over white there; blended one by one they would give about 64, which the sample at x 30 tells
  // apart.
  return std::string(R"({"format":"tessaron-ui","version":2,"id":"gui-page-pdf","name":")") + kName +
         R"(","pages":[{"id":"p","name":"P","background":{"color":"#ffffff"},"nodes":[)"
         R"({"id":"photo","type":"rectangle","x":0,"y":0,"width":80,"height":40,"image":")" + jpeg + R"("},)"
         R"({"id":"under","type":"rectangle","x":100,"y":0,"width":40,"height":40,"fill":"#0000ff"},)"
         R"({"id":"cutout","type":"rectangle","x":100,"y":0,"width":40,"height":40,"image":")" + png + R"("},)"
         R"({"id":"drawing","type":"rectangle","x":150,"y":0,"width":30,"height":30,"image":")" + svg + R"("},)"
         R"({"id":"ramp","type":"rectangle","x":50,"y":50,"width":80,"height":20,"paints":[{"type":"linear",)"
         R"("stops":[{"position":0,"color":"#000000"},{"position":1,"color":"#ffffff"}]}]},)"
         R"({"id":"faded","type":"frame","x":0,"y":100,"width":60,"height":30,"opacity":0.5},)"
         R"({"id":"left","type":"rectangle","parentId":"faded","x":0,"y":100,"width":40,"height":30,"fill":"#000000"},)"
         R"({"id":"right","type":"rectangle","parentId":"faded","x":20,"y":100,"width":40,"height":30,"fill":"#000000"},)"
         R"({"id":"window","type":"frame","x":80,"y":100,"width":40,"height":30,"clip":true,"fill":"#ffff00"},)"
         R"({"id":"spill","type":"rectangle","parentId":"window","x":100,"y":100,"width":60,"height":30,"fill":"#ff00ff"},)"
         R"({"id":"card","type":"frame","x":0,"y":140,"width":200,"height":100,"fill":"#00ffff"},)"
         R"({"id":"reach","type":"rectangle","parentId":"card","x":100,"y":160,"width":250,"height":40,"fill":"#804000"})"
         R"(]}]})";
}

// A point in page units with the 0 to 255 colour expected there. One unit is one pixel in the
// rendered PDF and two in the PNG.
struct Sample {
  int x, y;
  int r, g, b;
  const char* what;
};

// The entry for the child beyond its frame has to stay last, because askForPng picks the last one
// as its only sample.
constexpr Sample kSamples[] = {
    {20, 10, 0x20, 0x60, 0xc0, "the JPEG picture"},
    {105, 20, 0, 0xc0, 0, "the opaque half of the PNG"},
    {135, 20, 0, 0, 255, "the layer under the PNG's transparent half"},
    {165, 15, 255, 128, 0, "the SVG picture"},
    {54, 60, 20, 20, 20, "the dark end of the gradient"},
    {126, 60, 235, 235, 235, "the light end of the gradient"},
    {30, 115, 128, 128, 128, "both children of the half-opaque layer, as one layer at half"},
    {110, 115, 255, 0, 255, "a child inside its clipping parent"},
    {140, 115, 255, 255, 255, "a child cut off by its parent"},
    {300, 180, 0x80, 0x40, 0, "a child beyond its frame that does not clip"},
};
// The whole drawing is 350 wide: the child reaches past every other layer.
constexpr double kDrawnWidth = 350;

// Holds no state of its own; the callbacks rely on the base class's finished_ to know whether a
// verdict has already been given.
class Driver : public zorla::gui::GuiDriver {
 public:
  explicit Driver(zorla::StudioApplication& app) : GuiDriver(app, kPatience) {}

  void start() {
    const auto file = zorla::testing::writeFile(zorla::gui::fixtureFolder("page-pdf") / "Page PDF Check.ixa", project());
    openProject(file, kName, [this] { askForPdf(); });
  }

 private:
  DocumentWindow* shown() { return shownProject(kName); }

  void askForPdf() {
    const char* script = "return (await window.__studioNative('delivery', 'share-pdf')).data;";
    shown()->web().callAsync(script, {}, [this](zorla::PageResult result) {
      // The answer arrives later, when the run may already have ended; a late one must not start
      // further checks.
      if (finished_) return;
      // Rules out a failed call, an empty answer and a value of another type in that order, since
      // each test makes the next dereference valid.
      if (!result || !*result || !(*result)->is_string()) return finish(false, "the page wrote no PDF");
      const auto bytes = zorla::Base64::decode(std::string((*result)->get_string()));
      if (!bytes) return finish(false, "the PDF is not Base64");
      check(*bytes);
    });
  }

  void check(const std::string& bytes) {
    // g_bytes_new copies the data, and the document keeps its own reference, so ours can be
    // dropped straight away.
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, nullptr);
    g_bytes_unref(data);
    if (doc == nullptr) return finish(false, "poppler cannot read the page's PDF");
    PopplerPage* page = poppler_document_get_page(doc, 0);
    // Lists the pictures as placed on the page. Only the length is needed, so the list is freed
    // before anything is drawn.
    GList* images = poppler_page_get_image_mapping(page);
    const unsigned count = g_list_length(images);
    poppler_page_free_image_mapping(images);
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    // Without scaling, one PDF point becomes one pixel. The surface starts transparent and is not
    // painted white here, so the white sample also needs the PDF to draw the page's background.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    cairo_t* cr = cairo_create(surface);
    poppler_page_render(page, cr);
    cairo_destroy(cr);
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(surface);
    std::printf("the page's PDF: %.0f x %.0f points, %u pictures\n", w, h, count);
    // Exactly three, so a gradient or a layer exported as a picture fails as well. The width must
    // be 350 because "reach" runs from 100 to 350; the height is only printed.
    bool ok = count == 3 && w == kDrawnWidth;
    for (const Sample& s : kSamples) {
      // Stays 0 when the sample lies outside the surface, so the point counts as black instead of
      // being read out of bounds. On a page cut at 200 wide, the sample at x 300 would fail this
      // way.
      std::uint32_t argb = 0;
      if (s.x < int(w) && s.y < int(h)) {
        // Rows are stepped by the stride, which cairo may make longer than 4 bytes times the
        // width.
        const unsigned char* row = cairo_image_surface_get_data(surface) + s.y * cairo_image_surface_get_stride(surface);
        std::memcpy(&argb, row + 4 * s.x, 4);
      }
      // ARGB32 is a 32-bit value in the machine's own byte order, so shifting the copied word
      // works on either endianness.
      const int r = int((argb >> 16) & 0xff), g = int((argb >> 8) & 0xff), b = int(argb & 0xff);
      // Each channel may be off by 24, which absorbs compression and rounding but still separates
      // 128 from the 64 of children blended one by one.
      const bool near = std::abs(r - s.r) <= 24 && std::abs(g - s.g) <= 24 && std::abs(b - s.b) <= 24;
      std::printf("%s %s: %d,%d,%d (the canvas shows %d,%d,%d)\n", near ? "ok" : "WRONG", s.what, r, g, b, s.r, s.g, s.b);
      // The loop goes on after a mismatch, so the output lists every sample.
      ok = ok && near;
    }
    cairo_surface_destroy(surface);
    g_object_unref(page);
    g_object_unref(doc);
    if (!ok) return finish(false, "the page's PDF differs from the canvas");
    askForPng();
  }

  // The page's PNG (drawn at twice the size, as Export Page as PNG draws it).
  void askForPng() {
    const char* script = "return (await window.__studioNative('delivery', 'share-png')).data;";
    shown()->web().callAsync(script, {}, [this](zorla::PageResult result) {
      if (finished_) return;
      if (!result || !*result || !(*result)->is_string()) return finish(false, "the page drew no PNG");
      auto bytes = zorla::Base64::decode(std::string((*result)->get_string()));
      if (!bytes) return finish(false, "the PNG is not Base64");
      // Serves as the read position for the callback below. It only views bytes, which stays alive
      // because cairo reads the whole stream within this call.
      std::string_view rest = *bytes;
      cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(
          [](void* closure, unsigned char* data, unsigned int length) {
            auto* left = static_cast<std::string_view*>(closure);
            // A truncated PNG ends here as a read error, which cairo reports through the surface's
            // status.
            if (left->size() < length) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, left->data(), length);
            left->remove_prefix(length);
            return CAIRO_STATUS_SUCCESS;
          },
          &rest);
      if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // On failure cairo returns an error surface rather than null, and that still has to be
        // released.
        cairo_surface_destroy(surface);
        return finish(false, "the page's PNG cannot be read");
      }
      const int width = cairo_image_surface_get_width(surface);
      const Sample& s = kSamples[std::size(kSamples) - 1];
      std::uint32_t argb = 0;
      // The PNG has two pixels per page unit, so the sample at 300,180 is read at 600,360.
      if (2 * s.x < width && 2 * s.y < cairo_image_surface_get_height(surface)) {
        const unsigned char* row = cairo_image_surface_get_data(surface) + 2 * s.y * cairo_image_surface_get_stride(surface);
        std::memcpy(&argb, row + 4 * 2 * s.x, 4);
      }
      cairo_surface_destroy(surface);
      const int r = int((argb >> 16) & 0xff), g = int((argb >> 8) & 0xff), b = int(argb & 0xff);
      std::printf("the page's PNG: %d pixels wide; %s: %d,%d,%d\n", width, s.what, r, g, b);
      // The width must be 700, twice the drawn 350; an image cut at the card's edge would be only
      // 400 wide.
      const bool ok = width == 2 * kDrawnWidth && std::abs(r - s.r) <= 24 && std::abs(g - s.g) <= 24 && std::abs(b - s.b) <= 24;
      finish(ok, ok ? "the page's PDF and PNG show its pictures and what the canvas shows"
                    : "the page's PNG cuts what the canvas shows");
    });
  }
};

}  // namespace

int main(int, char** argv) { return zorla::gui::runPlainLaunch<Driver>(argv[0]); }
