// Drives the real application's page to write its PDF of three lines of
// many scripts (Latin with accents, Greek, Cyrillic, Chinese, Devanagari,
// Arabic and symbols), set in an installed family, the bundled web font and a bold
// face. poppler must find every font embedded, read the very words back,
// and draw each line about as wide as the canvas draws it.
//   gui_page_text_pdf_driver
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <cairo.h>
#include <poppler.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Before GuiDriver.h: its X11 macros (Bool) would break Boost.JSON.
#include "main/studio/Studio.h"
#include "projectmodel/Base64.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace json = zorla::json;

// Sets the same words in three fonts, exports the page as PDF and tests that file in three ways:
// embedded fonts, text read back, and width of the drawn ink. The page measures its own lines in
// the same script that makes the PDF, so askForPdf passes check both the file and the widths to
// hold it against. kLines ties the steps together: its order sets each line's height on the page,
// its place in the widths and the band of pixels searched for it. The checks add to one verdict,
// so a failure in one does not hide the others.
constexpr auto kPatience = 60s;
constexpr const char* kName = "Page Text PDF Check";
// Goes into the JSON unescaped, which works because its quotation marks are curly ones. A plain
// double quote or a backslash would break the project text.
constexpr const char* kWords = "B\u00fchne \u2013 \u03a9 \u20ac \u201cq\u201d \u2713 \u0416\u0443\u043a \u4e2d\u6587 "
                               "\u0928\u092e\u0938\u094d\u0924\u0947 "
                               "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
// Used both to place the lines, at y 0, 80 and 160, and to find their bands of pixels again in
// check.
constexpr int kLineGap = 80;

// The id becomes the node's id in the project and the data-node-id the script searches for in the
// page.
struct Line {
  const char* id;
  const char* family;
  int weight;
};

// The counts of 3 in fontsEmbedded and check stand for these entries, so adding or removing a line
// means changing them too.
constexpr Line kLines[] = {
    {"installed", "URW Gothic", 400},
    {"bundled", "Caveat", 400},
    {"bold", "DejaVu Sans", 700},
};

std::string project() {
  std::string nodes;
  int y = 0;
  for (const Line& line : kLines) {
    if (!nodes.empty()) nodes += ",";
    nodes += std::string(R"({"id":")") + line.id + R"(","type":"text","x":0,"y":)" + std::to_string(y) +
             R"(,"width":1400,"height":60,"fontSize":40,"fill":"#000000","fontFamily":")" + line.family +
             R"(","fontWeight":)" + std::to_string(line.weight) + R"(,"text":")" + kWords + R"("})";
    y += kLineGap;
  }
  return std::string(R"({"format":"tessaron-ui","version":2,"id":"gui-page-text-pdf","name":")") + kName +
         R"(","pages":[{"id":"p","name":"P","background":{"color":"#ffffff"},"nodes":[)" + nodes + "]}]}";
}

// The text poppler reads, without the marks it puts around right-to-left stretches.
std::string withoutBidiMarks(std::string text) {
  // These are the embedding, override and isolate controls. Left in place, they would split the
  // words and the exact search for kWords would miss them.
  for (const char* mark : {"\u202a", "\u202b", "\u202c", "\u202d", "\u202e", "\u2066", "\u2067", "\u2068", "\u2069"}) {
    // Each erase shortens the text by the mark's whole UTF-8 length, so the loop ends when none is
    // left.
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, std::strlen(mark));
  }
  return text;
}

// For a look by eye: a picture of the test display (ZORLA_GUI_SCREENSHOT names
// the file) and the PDF itself (ZORLA_GUI_PDF).
void keepForLooking(const std::string& pdf) {
  // Without the variable nothing is captured, and a failed capture is only printed; neither
  // affects the verdict.
  if (const char* shot = std::getenv("ZORLA_GUI_SCREENSHOT")) {
    std::string command = "import -window root '" + std::string(shot) + "'";
    if (std::system(command.c_str()) != 0) std::printf("screenshot failed\n");
  }
  if (const char* file = std::getenv("ZORLA_GUI_PDF")) zorla::testing::writeFile(file, pdf);
}

class Driver : public zorla::gui::GuiDriver {
 public:
  explicit Driver(zorla::StudioApplication& app) : GuiDriver(app, kPatience) {}

  void start() {
    const auto file = zorla::testing::writeFile(zorla::gui::fixtureFolder("page-text-pdf") / "Page Text PDF Check.ixa", project());
    openProject(file, kName, [this] { askForPdf(); });
  }

 private:
  DocumentWindow* shown() { return shownProject(kName); }

  // The canvas's width of each line once its fonts are in, then the PDF a share makes.
  void askForPdf() {
    // Builds a quoted list for the script: 'installed','bundled','bold'. The widths come back in
    // this order.
    std::string ids;
    for (const Line& line : kLines) ids += std::string(ids.empty() ? "" : ",") + "'" + line.id + "'";
    // fonts.ready can resolve before a font has begun to load, so the script pauses for half a
    // second and waits again. getBBox measures in the text's own units, so zooming the canvas does
    // not change the width; a line that is not found counts as 0.
    const std::string script =
        "await document.fonts.ready; await new Promise((r) => setTimeout(r, 500)); await document.fonts.ready;"
        "const widths = [" + ids + "].map((id) => document.querySelector(`[data-node-id=\"${id}\"] text`)?.getBBox().width ?? 0);"
        "const data = (await window.__studioNative('delivery', 'share-pdf')).data;"
        "return JSON.stringify({ widths, data });";
    shown()->web().callAsync(script, {}, [this](zorla::PageResult result) {
      if (finished_) return;
      if (!result) return finish(false, "the page wrote no PDF: " + result.error().domain);
      if (!*result || !(*result)->is_string()) return finish(false, "the page wrote no PDF");
      // The script returns widths and PDF together as one JSON string, which is why the answer is
      // parsed a second time here.
      auto parsed = zorla::json::parse(std::string((*result)->get_string()));
      if (!parsed || !parsed->is_object()) return finish(false, "the page's answer is not an object");
      const auto& answer = parsed->as_object();
      std::vector<double> widths;
      // A width that is not a number becomes 0, which check never accepts as a match.
      for (const auto& w : answer.at("widths").as_array()) widths.push_back(w.is_number() ? w.to_number<double>() : 0);
      const auto bytes = zorla::Base64::decode(std::string(answer.at("data").as_string()));
      if (!bytes) return finish(false, "the PDF is not Base64");
      // Runs before the checks, so the files are there to look at when a check fails.
      keepForLooking(*bytes);
      check(*bytes, widths);
    });
  }

  // What pdftotext, the reader people copy text with, reads from the PDF.
  static std::string readBack(const std::string& bytes) {
    zorla::testing::TempFolder dir;
    const auto pdf = zorla::testing::writeFile(dir / "text.pdf", bytes);
    gchar* out = nullptr;
    gint status = 1;
    // The final "-" sends the text to standard output, and -layout keeps the words of a line
    // together as they stand on the page.
    const gchar* argv[] = {"pdftotext", "-layout", pdf.c_str(), "-", nullptr};
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out, nullptr,
                      &status, nullptr)) {
      return {};
    }
    std::string text = out ? out : "";
    g_free(out);
    // If the tool fails the text is empty, so the words are found 0 times and the check fails
    // rather than being skipped.
    return status == 0 ? text : std::string();
  }

  bool fontsEmbedded(PopplerDocument* doc) {
    PopplerFontInfo* info = poppler_font_info_new(doc);
    PopplerFontsIter* iter = nullptr;
    bool all = true;
    int count = 0;
    // Scans one page per call. A page that adds no fonts gives a null iterator, which is passed
    // over without ending the scan.
    while (poppler_font_info_scan(info, 1, &iter)) {
      if (iter == nullptr) continue;
      // The iterator already points at the first font, so it is read before moving on.
      do {
        ++count;
        const bool embedded = poppler_fonts_iter_is_embedded(iter);
        std::printf("%s font %s\n", embedded ? "ok embedded" : "WRONG not embedded", poppler_fonts_iter_get_name(iter));
        all = all && embedded;
      } while (poppler_fonts_iter_next(iter));
      poppler_fonts_iter_free(iter);
      iter = nullptr;
    }
    poppler_font_info_free(info);
    // The count matters because a PDF with no fonts at all would leave all true. More than 3 is
    // allowed, since characters a family lacks may come from further fonts.
    return all && count >= 3;
  }

  void check(const std::string& bytes, const std::vector<double>& canvas) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    PopplerDocument* doc = poppler_document_new_from_bytes(data, nullptr, nullptr);
    g_bytes_unref(data);
    if (doc == nullptr) return finish(false, "poppler cannot read the page's PDF");
    bool ok = fontsEmbedded(doc);
    PopplerPage* page = poppler_document_get_page(doc, 0);
    const std::string words = withoutBidiMarks(readBack(bytes));
    std::size_t found = 0;
    for (auto at = words.find(kWords); at != std::string::npos; at = words.find(kWords, at + 1)) ++found;
    std::printf("%s the words read back %zu times of 3: %s\n", found == 3 ? "ok" : "WRONG", found, words.c_str());
    ok = ok && found == 3;

    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(w), int(h));
    cairo_t* cr = cairo_create(surface);
    // The surface starts as zeros, which the test below would take for ink in every pixel, so it
    // is made white first.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    poppler_page_render(page, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* pixels = cairo_image_surface_get_data(surface);
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
      // Start values beyond both edges let the first dark pixel set both. With no ink, right stays
      // below left and the width becomes 0.
      int left = int(w), right = -1;
      const int top = int(i) * kLineGap;
      // Reads 70 of the 80 rows, so the second line covers rows 80 to 149 and stops short of the
      // third.
      for (int y = top; y < std::min(int(h), top + kLineGap - 10); ++y) {
        for (int x = 0; x < int(w); ++x) {
          std::uint32_t argb;
          std::memcpy(&argb, pixels + y * stride + 4 * x, 4);
          // Text is black on white, so one channel is enough; edge pixels lighter than half do not
          // count as ink.
          if (((argb >> 8) & 0xff) < 128) {
            left = std::min(left, x);
            right = std::max(right, x);
          }
        }
      }
      // Both end columns count: ink from 3 to 7 is 5 pixels wide.
      const double ink = right >= left ? right - left + 1 : 0;
      const double want = i < canvas.size() ? canvas[i] : 0;
      // Ink leaves out the blank space at the ends of a line, so 12 percent either way is
      // accepted: for 600, anything from 528 to 672.
      const bool near = want > 0 && std::abs(ink - want) <= want * 0.12;
      std::printf("%s %s %d: the PDF's ink %.0f px wide, the canvas's line %.1f px\n", near ? "ok" : "WRONG",
                  kLines[i].family, kLines[i].weight, ink, want);
      ok = ok && near;
    }
    // The pixel pointer belongs to the surface, so this has to wait until every line has been
    // measured.
    cairo_surface_destroy(surface);
    g_object_unref(page);
    g_object_unref(doc);
    finish(ok, ok ? "the page's PDF sets every script in the canvas's fonts" : "the page's PDF text differs from the canvas");
  }
};

}  // namespace

int main(int, char** argv) { return zorla::gui::runPlainLaunch<Driver>(argv[0]); }
