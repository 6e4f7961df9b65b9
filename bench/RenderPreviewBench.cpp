// Preview rendering cost on a large generated project: 32 pages holding
// 20,000 layers between them (rectangles, gradients, ellipses, stars, paths,
// text and a few embedded images), rendered to a PDF and its cover to a
// 256-pixel PNG. Times and peak memory are printed as ratios to a baseline
// measured in the same run: the same 32 pages without layers.
//
//   RenderPreviewBench                         run the benchmark
//   RenderPreviewBench --render IN OUT.pdf OUT.png
//                                              render one project file
#include <cairo.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "projectmodel/Base64.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/Json.h"
#include "projectmodel/render/CairoRef.h"
#include "projectmodel/render/IxaPreview.h"
#include "projectmodel/render/IxaRenderer.h"

namespace {

using namespace zorla;
using Clock = std::chrono::steady_clock;

constexpr int kPages = 32;
// Keep this a multiple of kPages: 20,000 / 32 gives 625 layers a page, but 20,010 would give 625
// too, and the report would then print more layers than were made.
constexpr int kLayers = 20000;

double seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The high-water mark of the whole process, which Linux gives in KiB. It never falls, so a reading
// covers all the work done before it.
long peakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Cairo hands over the encoded PNG in pieces, so each call adds to the string behind `closure`.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A small PNG to embed, made with Cairo so the benchmark needs no files.
std::string pngDataUrl(int size) {
  CairoSurface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  CairoContext cr(cairo_create(s.get()));
  CairoPattern g(cairo_pattern_create_linear(0, 0, size, size));
  cairo_pattern_add_color_stop_rgb(g.get(), 0, 0.9, 0.3, 0.2);
  cairo_pattern_add_color_stop_rgb(g.get(), 1, 0.2, 0.4, 0.9);
  cairo_set_source(cr.get(), g.get());
  cairo_paint(cr.get());
  std::string png;
  cairo_surface_write_to_png_stream(s.get(), appendBytes, &png);
  return "data:image/png;base64," + Base64::encode(png);
}

// Builds a layer from its index alone, so each run measures the same project. `page` goes just
// into the id: layer 40 sits at x 80 (1480 % 1400) and y 320 (2120 % 900) on each page.
json::Object layer(int i, int page, const std::string& image) {
  const double x = (i * 37) % 1400, y = (i * 53) % 900;
  json::Object o;
  o["id"] = "n" + std::to_string(page) + "-" + std::to_string(i);
  o["x"] = x;
  o["y"] = y;
  o["width"] = 40 + i % 120;
  o["height"] = 30 + i % 90;
  o["rotation"] = (i % 7) * 10;
  // The remainder mixes the kinds through the page. With 625 layers a page, remainder 0 comes up
  // 79 times and the others 78 times each.
  switch (i % 8) {
    case 0:
      o["type"] = "rectangle";
      o["radius"] = 6;
      o["fill"] = "#3a7bd5";
      break;
    case 1: {
      o["type"] = "rectangle";
      json::Object paint{{"type", "linear"}, {"angle", 45}};
      paint["stops"] = json::Array{json::Object{{"position", 0}, {"color", "#ff7e5f"}},
                                   json::Object{{"position", 1}, {"color", "#feb47b"}}};
      o["paints"] = json::Array{paint};
      break;
    }
    case 2:
      o["type"] = "ellipse";
      o["fill"] = "rgba(20, 160, 90, 0.8)";
      o["stroke"] = "#0b3d20";
      o["strokeWidth"] = 2;
      break;
    case 3:
      o["type"] = "star";
      o["pointCount"] = 5 + i % 5;
      o["fill"] = "#f7b733";
      break;
    case 4:
      o["type"] = "path";
      o["path"] = "M0 0 C 20 40 40 -20 60 20 S 80 0 100 10 L100 40 Q 50 60 0 40 Z";
      o["pathWidth"] = 100;
      o["pathHeight"] = 60;
      o["fill"] = "#8e44ad";
      break;
    case 5:
      o["type"] = "text";
      o["text"] = "Layer " + std::to_string(i) + " with a caption that wraps";
      o["fontSize"] = 12 + i % 10;
      o["fill"] = "#222222";
      break;
    case 6: {
      o["type"] = "rectangle";
      json::Object paint{{"type", "radial"}};
      paint["stops"] = json::Array{json::Object{{"position", 0}, {"color", "#ffffff"}},
                                   json::Object{{"position", 1}, {"color", "#000000"}}};
      o["paints"] = json::Array{paint};
      break;
    }
    default:
      o["type"] = "rectangle";
      // Of the indexes 0 to 624 just 7 and 407 match, and both leave remainder 7 when divided by
      // 8, so they do reach this branch. That makes two images a page, 64 in the project, each
      // with its own copy of the data URL.
      if (i % 400 == 7) {
        o["image"] = image;
      } else {
        o["fill"] = "#cccccc";
        o["opacity"] = 0.6;
      }
      break;
  }
  return o;
}

// Both variants have the same pages and root fields, so they differ in their layers alone; without
// layers `nodes` is an empty array.
std::string generate(bool withLayers) {
  const std::string image = pngDataUrl(256);
  json::Array pages;
  for (int p = 0; p < kPages; ++p) {
    json::Array nodes;
    if (withLayers) {
      for (int i = 0; i < kLayers / kPages; ++i) nodes.push_back(layer(i, p, image));
    }
    pages.push_back(json::Object{{"id", "p" + std::to_string(p)},
                                 {"name", "Page " + std::to_string(p + 1)},
                                 {"nodes", nodes}});
  }
  json::Object root{{"format", "tessaron-ui"}, {"version", 2}, {"id", "bench"}, {"name", "Bench"}};
  root["pages"] = pages;
  return json::serialize(root);
}

// The cover drawn to fit `edge` pixels on its longer side, encoded as PNG.
std::string coverPng(const IxaProject& project, int edge) {
  const auto scene = IxaPreview::cover(project);
  // Without a scene, or with empty bounds, the cover stays a square of `edge` pixels, and the
  // division below is skipped.
  double w = edge, h = edge;
  if (scene && !scene->bounds.isEmpty()) {
    // One scale for both sides keeps the proportions: bounds of 1200 by 800 with edge 256 give 256
    // by 171. A strip of 2000 by 1 would round to height 0, so each side is held at 1 pixel or
    // more.
    const double s = edge / std::max(scene->bounds.width(), scene->bounds.height());
    w = std::max(1.0, std::round(scene->bounds.width() * s));
    h = std::max(1.0, std::round(scene->bounds.height() * s));
  }
  CairoSurface surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
  CairoContext cr(cairo_create(surface.get()));
  if (scene) {
    IxaRenderer renderer(cr.get());
    renderer.draw(*scene, Rect(0, 0, w, h), Color{1, 1, 1, 1});
  }
  std::string png;
  cairo_surface_write_to_png_stream(surface.get(), appendBytes, &png);
  return png;
}

// Times are in seconds, sizes in bytes and `peak` in KiB.
struct Run {
  double parse = 0, pdf = 0, cover = 0;
  std::size_t pdfBytes = 0, pngBytes = 0;
  long peak = 0;
};

// Times the three stages in turn; the PDF and the cover share one parsed project. A project that
// does not parse ends the program with status 1, as there would be nothing to compare.
Run measure(const std::string& text) {
  Run r;
  auto t = Clock::now();
  auto project = IxaProject::parse(text);
  r.parse = seconds(t);
  if (!project) {
    std::fprintf(stderr, "generated project did not parse\n");
    std::exit(1);
  }
  t = Clock::now();
  // The PDF is a temporary, released before the clock is read, so it is not held while the cover
  // is drawn.
  r.pdfBytes = IxaPreview::pdf(*project).size();
  r.pdf = seconds(t);
  t = Clock::now();
  r.pngBytes = coverPng(*project, 256).size();
  r.cover = seconds(t);
  r.peak = peakKilobytes();
  return r;
}

// Runs the same PDF and cover code without timing. Both failures return before an output is
// opened, so existing output files keep their contents.
int renderFile(const char* in, const char* pdfOut, const char* pngOut) {
  std::ifstream file(in, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto project = IxaProject::parse(text);
  if (!project) {
    std::fprintf(stderr, "%s: %s\n", in, project.error().localizedDescription().c_str());
    return 1;
  }
  const std::string pdf = IxaPreview::pdf(*project);
  if (pdf.empty()) {
    std::fprintf(stderr, "no PDF\n");
    return 1;
  }
  std::ofstream(pdfOut, std::ios::binary) << pdf;
  std::ofstream(pngOut, std::ios::binary) << coverPng(*project, 256);
  std::printf("%zu PDF bytes\n", pdf.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--render") return renderFile(argv[2], argv[3], argv[4]);

  const std::string empty = generate(false);
  const std::string full = generate(true);
  // The baseline has to come first: the peak never falls, so after the full project it would
  // already include that project's memory.
  const Run base = measure(empty);
  const Run run = measure(full);
  std::printf("RenderPreviewBench: %d pages, %d layers, %zu project bytes\n", kPages, kLayers,
              full.size());
  std::printf("  baseline (same pages, no layers): pdf %.3f s, cover %.4f s, peak %ld KiB\n",
              base.pdf, base.cover, base.peak);
  std::printf("  parse            %.3f s\n", run.parse);
  std::printf("  pdf              %.3f s  (%.1fx baseline)  %zu bytes\n", run.pdf,
              run.pdf / base.pdf, run.pdfBytes);
  // The floor of one microsecond keeps the ratio finite when the baseline cover takes no
  // measurable time.
  std::printf("  cover 256 px PNG %.4f s  (%.1fx baseline)  %zu bytes\n", run.cover,
              run.cover / std::max(base.cover, 1e-6), run.pngBytes);
  std::printf("  peak memory      %ld KiB  (%.2fx baseline)\n", run.peak,
              static_cast<double>(run.peak) / static_cast<double>(base.peak));
  return 0;
}
