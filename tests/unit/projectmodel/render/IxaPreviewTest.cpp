/*
 * These tests build small projects in memory, have IxaPreview turn them into PDF bytes and read
 * the bytes back with poppler, so page count, sizes, text positions and pixels are judged by a
 * separate reader. Pages are usually edited after project() returns and before rendering. Checks
 * of scenes, page size and cover look at the returned values without going through a PDF. The last
 * test drives PdfDocument itself through its order of begin page, end page and finish. A Pdf must
 * pass ok() before anything else is asked of it, because its queries use the document pointer
 * unchecked.
 */
#include "projectmodel/render/IxaPreview.h"

#include <gtest/gtest.h>
#include <poppler.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "RenderTestSupport.h"
#include "projectmodel/render/PdfDocument.h"

namespace zorla {
namespace {

using rendertest::near;
using rendertest::pixel;

// A PDF read back with poppler.
class Pdf {
 public:
  // g_bytes_new copies the bytes, so a temporary string may be passed in. The unref gives up only
  // this function's reference. If loading fails, doc_ stays null and the error is freed here, so
  // ok() is the only sign of failure.
  explicit Pdf(const std::string& bytes) {
    GBytes* data = g_bytes_new(bytes.data(), bytes.size());
    GError* error = nullptr;
    doc_ = poppler_document_new_from_bytes(data, nullptr, &error);
    g_bytes_unref(data);
    if (error != nullptr) g_error_free(error);
  }
  ~Pdf() {
    if (doc_ != nullptr) g_object_unref(doc_);
  }
  // A copy would share doc_, and both destructors would then release the same reference.
  Pdf(const Pdf&) = delete;
  Pdf& operator=(const Pdf&) = delete;

  bool ok() const { return doc_ != nullptr; }
  int pages() const { return poppler_document_get_n_pages(doc_); }
  std::string title() const { return take(poppler_document_get_title(doc_)); }
  std::string creator() const { return take(poppler_document_get_creator(doc_)); }
  std::pair<double, double> size(int page) const {
    // Both stay 0 if the page cannot be opened, because withPage then returns without calling the
    // lambda.
    double w = 0, h = 0;
    withPage(page, [&](PopplerPage* p) { poppler_page_get_size(p, &w, &h); });
    return {w, h};
  }
  std::string text(int page) const {
    std::string t;
    withPage(page, [&](PopplerPage* p) { t = take(poppler_page_get_text(p)); });
    return t;
  }
  // Where `needle` sits on the page, in PDF coordinates (origin bottom left).
  std::optional<PopplerRectangle> find(int page, const char* needle) const {
    std::optional<PopplerRectangle> found;
    withPage(page, [&](PopplerPage* p) {
      // The list owns its rectangles, so the first hit is copied out before the list is freed. No
      // match gives a null list, which GLib treats as empty, and the result stays unset.
      GList* hits = poppler_page_find_text(p, needle);
      if (hits != nullptr) found = *static_cast<PopplerRectangle*>(hits->data);
      g_list_free_full(hits, reinterpret_cast<GDestroyNotify>(poppler_rectangle_free));
    });
    return found;
  }
  // The page rasterised at one pixel per point.
  rendertest::Canvas raster(int page) const {
    // The size is cut to whole pixels. Rows count down from the top here, while find() measures up
    // from the bottom.
    const auto [w, h] = size(page);
    auto c = rendertest::canvas(static_cast<int>(w), static_cast<int>(h));
    withPage(page, [&](PopplerPage* p) { poppler_page_render(p, c.cr.get()); });
    return c;
  }

 private:
  // Takes ownership of a string allocated by poppler and frees it after copying. A null string,
  // such as an absent title, becomes an empty one.
  static std::string take(gchar* s) {
    std::string out = s != nullptr ? s : "";
    g_free(s);
    return out;
  }
  // Opens the page, lends it to f and drops the reference afterwards. ASSERT_NE can only be used
  // in a function returning void, and it leaves just this function, so callers get results through
  // captured variables and carry on with their defaults when the page is missing.
  template <typename F>
  void withPage(int index, F f) const {
    PopplerPage* p = poppler_document_get_page(doc_, index);
    ASSERT_NE(p, nullptr);
    f(p);
    g_object_unref(p);
  }
  PopplerDocument* doc_ = nullptr;
};

// Gives each page the same nodes and the ids p1, p2 and so on. With 0 pages the list stays empty,
// which the tests for a project without pages rely on.
IxaProject project(int pages, const std::string& nodes = R"([{"type":"rectangle","x":0,"y":0,"width":300,"height":200,"fill":"#f00"}])",
                   std::string name = "Plan") {
  IxaProject p;
  p.name = std::move(name);
  for (int i = 0; i < pages; ++i) {
    p.pages.push_back(rendertest::page(nodes));
    p.pages.back().id = "p" + std::to_string(i + 1);
  }
  return p;
}

TEST(Preview, keepsThirtyTwoPagesAndSaysHowManyAreLeftOut) {
  // The limit is tried from both sides. 40 pages leave 40 - 32 = 8 out and 33 leave 1 out, while
  // exactly 32 leave none and so must carry no note.
  const struct {
    int pages;
    int pdfPages;
    const char* label;
  } cases[] = {{40, 32, "8 more pages open in Zorla"}, {33, 32, "1 more pages open in Zorla"}, {32, 32, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    const auto scenes = IxaPreview::scenes(project(c.pages));
    EXPECT_EQ(scenes.pages.size(), 32u);
    EXPECT_EQ(scenes.omitted, static_cast<std::size_t>(c.pages - 32));
    const Pdf pdf(IxaPreview::pdf(project(c.pages)));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(pdf.pages(), c.pdfPages);
    // Index 30 is the page before the last, so this shows that the note is not repeated on it.
    // Index 31 is the last page kept.
    EXPECT_EQ(pdf.text(30).find("more pages"), std::string::npos);
    if (c.label != nullptr) {
      EXPECT_NE(pdf.text(31).find(c.label), std::string::npos) << pdf.text(31);
    } else {
      EXPECT_EQ(pdf.text(31).find("more pages"), std::string::npos);
    }
  }
}

TEST(Preview, projectWithoutPagesGetsOneLabelledDefaultPage) {
  // The scene list stays empty for such a project. The single page comes from the PDF step alone.
  EXPECT_TRUE(IxaPreview::scenes(project(0)).pages.empty());
  EXPECT_EQ(IxaPreview::scenes(project(0)).omitted, 0u);
  const Pdf pdf(IxaPreview::pdf(project(0)));
  ASSERT_TRUE(pdf.ok());
  ASSERT_EQ(pdf.pages(), 1);
  EXPECT_EQ(pdf.size(0), std::make_pair(960.0, 600.0));
  EXPECT_NE(pdf.text(0).find("This project has no pages"), std::string::npos);
}

TEST(Preview, emptyPagesAreGreyAndLabelledAtTheBottomLeft) {
  // Index 4 has no name set here and is labelled by its position, 4 + 1 = 5. Index 2 gets a name,
  // which replaces the number in its label.
  IxaProject p = project(6);
  p.pages[4].nodes.clear();
  p.pages[2].nodes.clear();
  p.pages[2].name = "Board";
  const Pdf pdf(IxaPreview::pdf(p));
  ASSERT_TRUE(pdf.ok());
  // With no content to measure, the page gets the same 1600 by 1000 that pageSize returns for a
  // null rectangle.
  EXPECT_EQ(pdf.size(4), std::make_pair(1600.0, 1000.0));
  EXPECT_NE(pdf.text(4).find("Page 5 is empty"), std::string::npos);
  EXPECT_NE(pdf.text(2).find("Board is empty"), std::string::npos);
  EXPECT_EQ(pdf.text(1).find("is empty"), std::string::npos);

  const auto at = pdf.find(4, "Page 5 is empty");
  ASSERT_TRUE(at.has_value());
  EXPECT_NEAR(at->x1, 16, 2);
  // The baseline is 14 points up; the text box reaches a little below it.
  EXPECT_GT(std::min(at->y1, at->y2), 5);
  EXPECT_LT(std::min(at->y1, at->y2), 14);
  EXPECT_LT(std::max(at->y1, at->y2), 32);

  const auto grey = pdf.raster(4);
  // The centre of the page is far from the label, so only the grey ground is read.
  EXPECT_TRUE(near(pixel(grey.get(), 800, 500), {242, 242, 242, 255}, 1));
}

TEST(Preview, emptyLastPageCarriesBothLabelsOneAboveTheOther) {
  // Of 34 pages 32 are kept and 2 left out. Index 31 is the last one kept, so emptying it calls
  // for both notes on one page.
  IxaProject p = project(34);
  p.pages[31].nodes.clear();
  const Pdf pdf(IxaPreview::pdf(p));
  ASSERT_TRUE(pdf.ok());
  const auto empty = pdf.find(31, "Page 32 is empty");
  const auto more = pdf.find(31, "2 more pages open in Zorla");
  ASSERT_TRUE(empty.has_value());
  ASSERT_TRUE(more.has_value());
  // Both at the left margin; the empty-page note keeps the bottom line and the
  // other note sits wholly above it (PDF y grows upwards).
  EXPECT_NEAR(empty->x1, 16, 2);
  EXPECT_NEAR(more->x1, 16, 2);
  EXPECT_LT(std::max(empty->y1, empty->y2), 32);
  // Half a point of slack lets the two text boxes touch without failing the test.
  EXPECT_GE(std::min(more->y1, more->y2), std::max(empty->y1, empty->y2) - 0.5);

  // A last page with content keeps its one note on the bottom line.
  const Pdf full(IxaPreview::pdf(project(34)));
  const auto alone = full.find(31, "2 more pages open in Zorla");
  ASSERT_TRUE(alone.has_value());
  // The box dips under the 14-point baseline, which it could not do if the note had been raised to
  // the upper line.
  EXPECT_LT(std::min(alone->y1, alone->y2), 14);
}

TEST(Preview, mediaBoxFollowsTheContent) {
  // The expected sizes follow from doubling the content, shrinking it if a side would pass 1600,
  // then widening the page to at least 160 by 120. 100 by 50 doubles to 200 by 100 and is raised
  // to 120 high. 4000 by 1000 is scaled by 0.4 to 1600 by 400. The rotated 1000 by 10 layer stands
  // 10 by 1000, so it is scaled by 1.6 to 16 by 1600 and widened to 160.
  const struct {
    const char* nodes;
    double w, h;
  } cases[] = {
      {R"([{"type":"rectangle","x":10,"y":10,"width":100,"height":50,"fill":"#f00"}])", 200, 120},
      {R"([{"type":"rectangle","x":0,"y":0,"width":4000,"height":1000,"fill":"#f00"}])", 1600, 400},
      {R"([{"type":"rectangle","x":0,"y":0,"width":0.5,"height":0.5,"fill":"#f00"}])", 160, 120},
      {R"([{"type":"rectangle","x":0,"y":0,"width":800,"height":500,"fill":"#f00"}])", 1600, 1000},
      {R"([{"type":"rectangle","x":0,"y":0,"width":1000,"height":10,"rotation":90,"fill":"#f00"}])", 160, 1600},
  };
  for (const auto& c : cases) {
    const Pdf pdf(IxaPreview::pdf(project(1, c.nodes)));
    ASSERT_TRUE(pdf.ok()) << c.nodes;
    const auto [w, h] = pdf.size(0);
    EXPECT_NEAR(w, c.w, 0.01) << c.nodes;
    EXPECT_NEAR(h, c.h, 0.01) << c.nodes;
  }
  EXPECT_NEAR(IxaPreview::pageSize(Rect()).width, 1600, 1e-9);
  EXPECT_NEAR(IxaPreview::pageSize(Rect()).height, 1000, 1e-9);
}

TEST(Preview, pageShowsItsContentOverTheGreyClear) {
  // 100 by 50 content on a 200 by 120 page: scaled by 2 and centred, so a
  // 10-point grey band stays above and below it.
  const Pdf pdf(IxaPreview::pdf(project(
      1, R"([{"type":"rectangle","x":0,"y":0,"width":100,"height":50,"paints":[{"type":"linear","stops":[)"
         R"({"position":0,"color":"#f00"},{"position":0.5,"color":"#f00"},{"position":0.5,"color":"#00f"},{"position":1,"color":"#00f"}]}]}])")));
  ASSERT_TRUE(pdf.ok());
  const auto page = pdf.raster(0);
  // The content spans y 10 to 110, so rows 4 and 116 fall in the grey bands. The two stops at 0.5
  // make a hard edge at x = 100, and the colour probes stand 50 points to either side of it.
  EXPECT_TRUE(near(pixel(page.get(), 100, 4), {242, 242, 242, 255}, 1));
  EXPECT_TRUE(near(pixel(page.get(), 50, 60), rendertest::red, 2));
  EXPECT_TRUE(near(pixel(page.get(), 150, 60), rendertest::blue, 2));
  EXPECT_TRUE(near(pixel(page.get(), 100, 116), {242, 242, 242, 255}, 1));
}

TEST(Preview, textTallerThanItsBoxShowsEveryLineAsTheEditorBreaksThem) {
  const Pdf pdf(IxaPreview::pdf(project(
      1, R"([{"type":"text","x":0,"y":0,"width":180,"height":32,"fontSize":16,)"
         R"("text":"first line here second line here third line here fourth line here fifth line here sixth line here"}])")));
  ASSERT_TRUE(pdf.ok());
  std::string text = pdf.text(0);
  // Carriage returns are turned into newlines so the comparison does not depend on which break
  // character is reported.
  std::replace(text.begin(), text.end(), '\r', '\n');
  // Six lines of 16-point text cannot fit in a box 32 high, so a match shows that none was cut.
  // Comparing the whole text also shows that no note was added to the page.
  EXPECT_EQ(text, "first line here\nsecond line here\nthird line here\nfourth line here\nfifth line here\nsixth line here");
}

TEST(Preview, titleAndCreator) {
  // An empty name falls back to a default title. Parentheses and backslashes have a meaning of
  // their own in PDF strings and must come back unchanged. U+FFFF is not a character and is
  // replaced by U+FFFD.
  const struct {
    const char* name;
    const char* title;
  } cases[] = {{"Plan", "Plan"},
               {"", "Zorla project"},
               {"Café (draft) \\ 2", "Café (draft) \\ 2"},
               {"Odd \uFFFF name", "Odd \uFFFD name"}};
  for (const auto& c : cases) {
    const Pdf pdf(IxaPreview::pdf(project(1, "[]", c.name)));
    ASSERT_TRUE(pdf.ok());
    EXPECT_EQ(pdf.title(), c.title);
    EXPECT_EQ(pdf.creator(), "Zorla");
  }
}

TEST(Preview, oneLayerBudgetServesTheWholeDocument) {
  std::string many = "[";
  // These layers have no parent, so each becomes a root. The remainder by 100 keeps the page only
  // 100 points wide however many there are.
  for (int i = 0; i < 20000; ++i) {
    many += std::string(i ? "," : "") + R"({"type":"rectangle","x":)" + std::to_string(i % 100) +
            R"(,"y":0,"width":1,"height":1})";
  }
  many += "]";
  IxaProject p = project(3);
  p.pages[0] = rendertest::page(many);
  const auto scenes = IxaPreview::scenes(p);
  // The first page uses up all 20000 layers. The single rectangle on the second is then counted as
  // skipped, and the later pages have no bounds, which is why they are labelled as empty below.
  EXPECT_EQ(scenes.pages[0].scene.roots.size(), 20000u);
  EXPECT_EQ(scenes.pages[1].scene.skipped, 1u);
  EXPECT_TRUE(scenes.pages[2].scene.bounds.isNull());
  const Pdf pdf(IxaPreview::pdf(p));
  ASSERT_TRUE(pdf.ok());
  EXPECT_NE(pdf.text(1).find("Page 2 is empty"), std::string::npos);
  EXPECT_NE(pdf.text(2).find("Page 3 is empty"), std::string::npos);
}

TEST(Preview, coverPrefersTheNamedPageAndFrame) {
  IxaProject p = project(0);
  // The empty page comes first on purpose, so that the search for a page with something to show
  // has to step over it.
  p.pages.push_back(rendertest::page("[]"));
  p.pages.back().id = "empty";
  p.pages.push_back(rendertest::page(
      R"([{"type":"rectangle","x":0,"y":0,"width":500,"height":400},{"id":"f","type":"frame","x":40,"y":30,"width":100,"height":80,"rotation":30}])"));
  p.pages.back().id = "second";

  p.coverPage = "second";
  p.coverFrame = "f";
  auto cover = IxaPreview::cover(p);
  ASSERT_TRUE(cover.has_value());
  // The focus is the frame's own rectangle. Its 30-degree rotation does not widen it.
  EXPECT_EQ(cover->bounds, Rect(40, 30, 100, 80));

  // Without the frame, the union of the page's layers.
  p.coverFrame = "missing";
  // The turned frame reaches from about x 27 to 153 and y 10 to 130, inside the 500 by 400
  // rectangle, so the union equals that rectangle.
  EXPECT_EQ(IxaPreview::cover(p)->bounds, Rect(0, 0, 500, 400));

  // A cover id written in another canonically equivalent form (e + U+0301
  // against U+00E9) names the same page, so its frame is the focus.
  p.pages.back().id = "caf\u00e9";
  p.coverPage = "cafe\u0301";
  p.coverFrame = "f";
  EXPECT_EQ(IxaPreview::cover(p)->bounds, Rect(40, 30, 100, 80));
  p.pages.back().id = "second";

  // A named cover page that shows nothing is still the cover.
  p.coverPage = "empty";
  cover = IxaPreview::cover(p);
  ASSERT_TRUE(cover.has_value());
  EXPECT_TRUE(cover->bounds.isNull());

  // Otherwise the first page with something to show.
  p.coverPage = "nowhere";
  cover = IxaPreview::cover(p);
  ASSERT_TRUE(cover.has_value());
  // Two roots, the rectangle and the frame, show that the second page was chosen.
  EXPECT_EQ(cover->roots.size(), 2u);

  p.coverPage.reset();
  p.pages.pop_back();
  // Only the page without layers is left and none is named, so there is no cover at all. That
  // differs from naming the empty page, which does return a scene.
  EXPECT_FALSE(IxaPreview::cover(p).has_value());
}

TEST(PdfDocument, failedContextIsNeverReportedAsADocument) {
  PdfDocument ok(100, 100, "t", "c");
  ASSERT_TRUE(ok.beginPage(100, 100));
  ASSERT_TRUE(ok.endPage());
  EXPECT_TRUE(ok.finish().has_value());

  PdfDocument broken(100, 100, "t", "c");
  ASSERT_TRUE(broken.beginPage(100, 100));
  cairo_restore(broken.context());  // unbalanced: the context enters an error state
  // A cairo error stays on its context, so the failure shows both when the page ends and again at
  // finish.
  EXPECT_FALSE(broken.endPage());
  EXPECT_FALSE(broken.finish().has_value());

  PdfDocument badSize(100, 100, "t", "c");
  // A bad size is refused when the page begins, while a document with zero width is already
  // unusable once constructed.
  EXPECT_FALSE(badSize.beginPage(NAN, 10));
  EXPECT_FALSE(PdfDocument(0, 100, "t", "c").ok());
}

}  // namespace
}  // namespace zorla
