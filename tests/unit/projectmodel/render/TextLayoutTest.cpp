/*
 * Checks text layers from their JSON keys to drawn pixels. The first tests parse a node into a
 * TextStyle and compare its fields, including defaults and rejected values. The next ones cover
 * the helpers that clean text and convert weights and lengths for Pango, then lay text out on a
 * fixture's Pango context and measure lines, height and offset. The last ones draw scenes through
 * IxaRenderer and probe the canvas, or export a PDF and check that it isn't empty.
 */
#include "projectmodel/render/TextLayout.h"

#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <climits>
#include <cmath>
#include <string>

#include "RenderTestSupport.h"
#include "projectmodel/render/IxaPreview.h"
#include "projectmodel/render/IxaRenderer.h"

namespace zorla {
namespace {

using rendertest::near;
using rendertest::pixel;

// The keys are spliced in after the text value, so a non-empty argument must begin with a comma. A
// node that yields no style is reported and replaced by a default TextStyle, which lets the
// remaining table rows run.
TextStyle styleOf(const std::string& keys) {
  auto n = rendertest::node(R"({"type":"text","x":0,"y":0,"width":100,"height":20,"text":"Hi")" + keys + "}");
  auto s = TextStyle::of(*n);
  EXPECT_TRUE(s.has_value()) << keys;
  return s.value_or(TextStyle{});
}

// No style results when the text is missing, empty or not a string. The last row holds only
// control characters: they are removed first, and what is left counts as empty.
TEST(TextStyle, needsANonEmptyText) {
  for (const char* json : {R"({"type":"text","x":0,"y":0,"width":1,"height":1})",
                           R"({"type":"text","x":0,"y":0,"width":1,"height":1,"text":""})",
                           R"({"type":"text","x":0,"y":0,"width":1,"height":1,"text":5})",
                           R"({"type":"text","x":0,"y":0,"width":1,"height":1,"text":"\u0001\u0002"})"}) {
    EXPECT_FALSE(TextStyle::of(*rendertest::node(json)).has_value()) << json;
  }
}

// Sizes are clamped to 1 to 2048, while a value of the wrong type falls back to 16. A family
// string is kept whole, even where it looks like a list or a font description. The weights here
// follow (weight - 400) * 0.0012, so 700 gives 0.36 and 100 gives -0.36. The italic keyword is
// case-sensitive.
TEST(TextStyle, fontKeysAndTheirDefaults) {
  const struct {
    const char* keys;
    double size;
    const char* family;
    double weight;
    bool italic;
  } cases[] = {
      {"", 16, "Helvetica", 0, false},
      {R"(,"fontSize":0)", 1, "Helvetica", 0, false},
      {R"(,"fontSize":5000)", 2048, "Helvetica", 0, false},
      {R"(,"fontSize":"12")", 16, "Helvetica", 0, false},
      {R"(,"fontFamily":"")", 16, "Helvetica", 0, false},
      {R"(,"fontFamily":"DejaVu Serif, Bold 40")", 16, "DejaVu Serif, Bold 40", 0, false},
      {R"(,"fontWeight":700)", 16, "Helvetica", 0.36, false},
      {R"(,"fontWeight":900)", 16, "Helvetica", 0.6, false},
      {R"(,"fontWeight":100)", 16, "Helvetica", -0.36, false},
      {R"(,"fontStyle":"italic")", 16, "Helvetica", 0, true},
      {R"(,"fontStyle":"Italic")", 16, "Helvetica", 0, false},
  };
  for (const auto& c : cases) {
    const TextStyle s = styleOf(c.keys);
    EXPECT_EQ(s.fontSize, c.size) << c.keys;
    EXPECT_EQ(s.family, c.family) << c.keys;
    EXPECT_NEAR(s.weightTrait, c.weight, 1e-12) << c.keys;
    EXPECT_EQ(s.italic, c.italic) << c.keys;
  }
}

// Only the first visible paint is considered. If its colour can't be parsed, the fill is used and
// later paints are not tried, so "nope" followed by "#f00" ends up with the green fill. A list
// containing a non-object entry is ignored as a whole, even when its first paint is good. Paint
// opacity becomes the colour's alpha.
TEST(TextStyle, colourComesFromTheFirstVisiblePaintThenFillThenBlack) {
  const struct {
    const char* keys;
    Color colour;
  } cases[] = {
      {"", {0, 0, 0, 1}},
      {R"(,"fill":"#00f")", {0, 0, 1, 1}},
      {R"(,"paints":[{"visible":false,"color":"#00f"},{"color":"#f00"}],"fill":"#0f0")", {1, 0, 0, 1}},
      {R"(,"paints":[{"color":"nope"},{"color":"#f00"}],"fill":"#0f0")", {0, 1, 0, 1}},
      {R"(,"paints":[{"color":"nope"}])", {0, 0, 0, 1}},
      {R"(,"paints":[{"color":"#f00","opacity":0.5}])", {1, 0, 0, 0.5}},
      {R"(,"paints":[{"color":"#f00"},3],"fill":"#0f0")", {0, 1, 0, 1}},
      {R"(,"paints":[],"fill":"#0f0")", {0, 1, 0, 1}},
      {R"(,"fill":"nope")", {0, 0, 0, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(styleOf(c.keys).colour, c.colour) << c.keys;
}

// The default line height is 1.2 times the font size, hence 16 * 1.2 = 19.2. A lineHeight key
// replaces that factor, so 20 * 2 = 40, and a positive lineHeightPx overrides both, while zero is
// ignored. Unknown or wrongly capitalised alignments fall back to left and top.
TEST(TextStyle, paragraphKeys) {
  const struct {
    const char* keys;
    TextAlign align;
    VerticalAlign vertical;
    double lineHeight;
    bool autoWidth;
  } cases[] = {
      {"", TextAlign::left, VerticalAlign::top, 19.2, false},
      {R"(,"textAlign":"center","verticalAlign":"middle")", TextAlign::center, VerticalAlign::middle, 19.2, false},
      {R"(,"textAlign":"right","verticalAlign":"bottom")", TextAlign::right, VerticalAlign::bottom, 19.2, false},
      {R"(,"textAlign":"justify","verticalAlign":"Bottom")", TextAlign::justify, VerticalAlign::top, 19.2, false},
      {R"(,"textAlign":"centre")", TextAlign::left, VerticalAlign::top, 19.2, false},
      {R"(,"fontSize":20,"lineHeight":2)", TextAlign::left, VerticalAlign::top, 40, false},
      {R"(,"lineHeight":2,"lineHeightPx":30)", TextAlign::left, VerticalAlign::top, 30, false},
      {R"(,"lineHeightPx":0)", TextAlign::left, VerticalAlign::top, 19.2, false},
      {R"(,"textResize":"auto-width")", TextAlign::left, VerticalAlign::top, 19.2, true},
      {R"(,"textResize":"auto-height")", TextAlign::left, VerticalAlign::top, 19.2, false},
  };
  for (const auto& c : cases) {
    const TextStyle s = styleOf(c.keys);
    EXPECT_EQ(s.align, c.align) << c.keys;
    EXPECT_EQ(s.verticalAlign, c.vertical) << c.keys;
    EXPECT_NEAR(s.lineHeight, c.lineHeight, 1e-9) << c.keys;
    EXPECT_EQ(s.autoWidth, c.autoWidth) << c.keys;
  }
}

TEST(TextStyle, textIsCleanedAndCapped) {
  auto n = rendertest::node(R"({"type":"text","x":0,"y":0,"width":1,"height":1,"text":"a\u0007b\tc\nd\u0085"})");
  // The control characters U+0007 and U+0085 are dropped, but tab and newline survive because they
  // affect layout.
  EXPECT_EQ(TextStyle::of(*n)->text, "ab\tc\nd");
  json::Object raw = rendertest::object(R"({"type":"text","x":0,"y":0,"width":1,"height":1})");
  raw["text"] = std::string(25000, 'x');
  // The input is plain ASCII, so the byte count equals the number of scalars and can be compared
  // with the cap directly.
  EXPECT_EQ(TextStyle::of(*IxaNode::make(raw))->text.size(), TextStyle::maxScalars);
}

TEST(TextLayout, noncharactersBecomeReplacementCharacters) {
  // Noncharacters are U+FDD0 to U+FDEF and the last two code points of each plane. They are
  // replaced one for one, whereas bytes that aren't valid UTF-8 are dropped. The third case holds
  // the closest legal neighbours, which must pass through unchanged.
  EXPECT_EQ(drawableText("a\uFFFFb\uFDD0c\uFFFEd"), "a\uFFFDb\uFFFDc\uFFFDd");
  EXPECT_EQ(drawableText("\U0010FFFF\U0001FFFE"), "\uFFFD\uFFFD");
  EXPECT_EQ(drawableText("ok \uFDCF\uFDF0\uFFFD\U0001F642"), "ok \uFDCF\uFDF0\uFFFD\U0001F642");
  EXPECT_EQ(drawableText("bad\xff\xfe"), "bad");

  // A PDF with such text, in a layer and in a page name, still comes out.
  IxaProject project;
  project.pages.push_back(rendertest::page(
      R"([{"type":"text","x":0,"y":0,"width":50,"height":5,"text":"x\uffff\ufdd0y"}])"));
  project.pages.push_back(rendertest::page("[]", std::nullopt, "Page \uFFFF"));
  EXPECT_FALSE(IxaPreview::pdf(project).empty());
}

// The choice is by nearest named weight, not by inverting the straight line used for fontWeight:
// that would turn 0.24 into 600, but 500 is expected. Likewise a fontWeight of 100 has the trait
// -0.36 and comes out as 300. Traits beyond either end take the lightest or heaviest weight.
TEST(TextLayout, weightTraitsMapToTheNearestNamedWeight) {
  const struct {
    double trait;
    int weight;
  } cases[] = {{0, 400}, {0.36, 700}, {0.6, 900}, {-0.36, 300}, {0.24, 500}, {-5, 100}, {7, 900}};
  for (const auto& c : cases) EXPECT_EQ(pangoWeight(c.trait), c.weight) << c.trait;
}

// A point is PANGO_SCALE (1024) units, so 1.5 becomes 1536. Clamping at a million points gives
// 1,024,000,000 units, which fits in an int with room to spare. NaN has no meaningful clamp and
// becomes 0.
TEST(TextLayout, pangoUnitsAreClamped) {
  EXPECT_EQ(pangoUnits(1.5), 1536);
  EXPECT_EQ(pangoUnits(1e7), 1'000'000 * PANGO_SCALE);
  EXPECT_EQ(pangoUnits(-1e7), -1'000'000 * PANGO_SCALE);
  EXPECT_EQ(pangoUnits(NAN), 0);
  EXPECT_LT(static_cast<long long>(pangoUnits(1e300)), static_cast<long long>(INT_MAX));
}

class TextLayoutOn : public ::testing::Test {
 protected:
  TextLayoutOn() : canvas_(rendertest::canvas(400, 400)) {
    context_.reset(pango_cairo_create_context(canvas_.cr.get()));
    // The font options are set before any layout is created from the context, so every layout of
    // the fixture measures with the same ones.
    applyUnhintedOptions(context_.get());
  }
  // The JSON must describe a text node with usable text, because the optional is dereferenced
  // after a check that doesn't stop the test.
  TextLayout layout(const std::string& json) {
    auto t = TextLayout::make(context_.get(), *rendertest::node(json));
    EXPECT_TRUE(t.has_value()) << json;
    return std::move(*t);
  }
  rendertest::Canvas canvas_;
  GObjectRef<PangoContext> context_;
};

TEST_F(TextLayoutOn, wrapsAtTheLayerWidthUnlessAutoWidth) {
  const std::string text = R"("text":"one two three four five six seven eight","fontSize":16)";
  EXPECT_GT(layout(R"({"type":"text","x":0,"y":0,"width":100,"height":20,)" + text + "}").lineCount(), 2);
  const TextLayout wide =
      layout(R"({"type":"text","x":0,"y":0,"width":100,"height":20,"textResize":"auto-width",)" + text + "}");
  EXPECT_EQ(wide.lineCount(), 1);
  // The single line is wider than the layer's 100 points, which shows that the layer width did not
  // limit it.
  EXPECT_GT(wide.width(), 100);
  // Explicit line breaks still break auto-width text.
  EXPECT_EQ(layout(R"({"type":"text","x":0,"y":0,"width":10,"height":20,"textResize":"auto-width","text":"a\nb"})")
                .lineCount(),
            2);
}

TEST_F(TextLayoutOn, autoWidthAlignsWithinTheWidestLine) {
  // The short line of centred auto-width text is centred on the long one,
  // not on some huge layout width.
  const TextLayout t = layout(
      R"({"type":"text","x":0,"y":0,"width":10,"height":20,"textResize":"auto-width","textAlign":"center",)"
      R"("text":"ab\nabcdefghijklmnop","fontSize":20})");
  // The iterator visits lines from the top, so the short line is read first. The logical
  // rectangles are requested rather than the ink ones, since alignment works on advance widths and
  // not on the visible shapes. Values are in Pango units relative to the layout.
  PangoLayoutIter* iter = pango_layout_get_iter(t.layout());
  PangoRectangle first{}, second{};
  pango_layout_iter_get_line_extents(iter, nullptr, &first);
  pango_layout_iter_next_line(iter);
  pango_layout_iter_get_line_extents(iter, nullptr, &second);
  pango_layout_iter_free(iter);
  const double firstMid = (first.x + first.width / 2.0) / PANGO_SCALE;
  const double secondMid = (second.x + second.width / 2.0) / PANGO_SCALE;
  EXPECT_NEAR(firstMid, secondMid, 1);
  // The widest line must start at the left edge. A centred line in an oversized layout would have
  // a large x, even though both midpoints still agreed.
  EXPECT_NEAR(second.x / double(PANGO_SCALE), 0, 1);
  EXPECT_NEAR(t.width(), second.width / double(PANGO_SCALE), 1);
}

TEST_F(TextLayoutOn, lineHeightSetsTheHeightOfEveryLine) {
  // Three lines of 30 make 90. The next check uses the factor form, 10 * 2 = 20 for each of two
  // lines, giving 40.
  EXPECT_NEAR(layout(R"({"type":"text","x":0,"y":0,"width":200,"height":20,"text":"a\nb\nc","lineHeightPx":30})")
                  .height(),
              90, 1);
  EXPECT_NEAR(layout(R"({"type":"text","x":0,"y":0,"width":200,"height":20,"text":"a\nb","fontSize":10,"lineHeight":2})")
                  .height(),
              40, 1);
  // Tighter than the font's own height is honoured too.
  EXPECT_NEAR(layout(R"({"type":"text","x":0,"y":0,"width":200,"height":20,"text":"a\nb","fontSize":40,"lineHeightPx":20})")
                  .height(),
              40, 1);
}

TEST_F(TextLayoutOn, verticalAlignmentOffsetsTheFirstLine) {
  const std::string three = R"("text":"a\nb\nc","lineHeightPx":30)";
  const TextLayout top = layout(R"({"type":"text","x":0,"y":0,"width":100,"height":200,)" + three + "}");
  EXPECT_EQ(top.offset(), 0);
  const TextLayout middle =
      layout(R"({"type":"text","x":0,"y":0,"width":100,"height":200,"verticalAlign":"middle",)" + three + "}");
  // One point is added to the measured height before aligning. With a height near 90, the middle
  // offset is (200 - 91) / 2 = 54.5 and the bottom offset is 200 - 91 = 109.
  EXPECT_NEAR(middle.offset(), (200 - (middle.height() + 1)) / 2, 1e-9);
  const TextLayout bottom =
      layout(R"({"type":"text","x":0,"y":0,"width":100,"height":200,"verticalAlign":"bottom",)" + three + "}");
  EXPECT_NEAR(bottom.offset(), 200 - (bottom.height() + 1), 1e-9);
  // Text taller than its 20-point box starts at the top, whatever the alignment.
  const TextLayout tall =
      layout(R"({"type":"text","x":0,"y":0,"width":100,"height":20,"verticalAlign":"bottom",)" + three + "}");
  // Without the lower limit the offset would be about 20 - 91 = -71, pushing the first line above
  // the box.
  EXPECT_EQ(tall.offset(), 0);
}

// Lengths of 1e7 points would need about 10 billion Pango units, more than an int can hold. The
// layout has to stay finite, positive in height and on one line once its inputs are limited.
TEST_F(TextLayoutOn, extremeLengthsStayWithinPangoUnits) {
  const TextLayout t = layout(
      R"({"type":"text","x":0,"y":0,"width":1e7,"height":1e7,"text":"wide text","fontSize":1e7,)"
      R"("letterSpacing":1e7,"lineHeightPx":1e7,"verticalAlign":"middle"})");
  EXPECT_EQ(t.lineCount(), 1);
  EXPECT_TRUE(std::isfinite(t.height()));
  EXPECT_GT(t.height(), 0);
}

// Rows of a canvas that hold any ink.
std::pair<int, int> inkRows(cairo_surface_t* s) {
  int first = -1, last = -1;
  for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
    for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
      if (pixel(s, x, y).a > 0) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

TEST(TextDrawing, drawsInItsColourFromItsVerticalStart) {
  const auto drawText = [](const std::string& keys) {
    auto c = rendertest::canvas(200, 200);
    IxaRenderer renderer(c.cr.get());
    renderer.draw(rendertest::scene(R"([{"type":"text","x":0,"y":0,"width":200,"height":200,"text":"HHHH",)"
                                    R"("fontSize":40,"fill":"#f00")" + keys + "}]"),
                  Rect(0, 0, 200, 200), std::nullopt);
    // A cairo context keeps its first error and ignores later drawing, so one check at the end
    // covers the whole render.
    EXPECT_EQ(cairo_status(c.cr.get()), CAIRO_STATUS_SUCCESS);
    return c;
  };
  auto top = drawText("");
  const auto [topFirst, topLast] = inkRows(top.get());
  // This has to be fatal: on a blank canvas both rows are -1, and the scan below would read a row
  // before the start of the pixel data.
  ASSERT_GE(topFirst, 0);
  EXPECT_LT(topFirst, 20);
  EXPECT_LT(topLast, 60);
  // The middle of a solid stroke of an H is pure red.
  bool sawRed = false;
  // Zero tolerance rejects antialiased edges, whose alpha is below 255, so a match needs a fully
  // covered pixel.
  for (int x = 0; x < 200 && !sawRed; ++x) sawRed = near(pixel(top.get(), x, (topFirst + topLast) / 2), rendertest::red, 0);
  EXPECT_TRUE(sawRed);

  auto bottom = drawText(R"(,"verticalAlign":"bottom")");
  const auto [bottomFirst, bottomLast] = inkRows(bottom.get());
  // The default line height is 40 * 1.2 = 48, so a bottom-aligned line starts near 200 - 49 = 151.
  EXPECT_GT(bottomFirst, 140);
  EXPECT_LT(bottomLast, 200);
  // Moving the text must not change its size, so the inked height may differ by a row at most
  // through pixel rounding.
  EXPECT_NEAR(bottomLast - bottomFirst, topLast - topFirst, 1);
}

TEST(TextDrawing, hugeGlyphsOnTheDeviceAreDrawnAsOutlines) {
  // 2048-point full blocks drawn at twice their size: 4096-pixel glyphs on
  // an image, past the size at which they are drawn as outlines.
  const std::string blocks =
      R"("text":"\u2588\u2588","fontSize":2048,"fontFamily":"DejaVu Sans","fill":"#f00"})";
  auto c = rendertest::canvas(200, 200);
  IxaRenderer renderer(c.cr.get());
  renderer.draw(rendertest::scene(R"([{"type":"text","x":0,"y":0,"width":100,"height":100,)" + blocks + "]"),
                Rect(0, 0, 200, 200), std::nullopt);
  EXPECT_EQ(cairo_status(c.cr.get()), CAIRO_STATUS_SUCCESS);
  // The 100-point layer fills 200 pixels, so this pixel is layer point (50, 50), inside the first
  // block. Exact red shows that the glyph was really filled, which the status check alone would
  // not prove.
  EXPECT_TRUE(near(pixel(c.get(), 100, 100), rendertest::red, 0));

  // In a PDF, a 1-point layer holding that text is drawn 120 times larger,
  // hundreds of thousands of device units a glyph, which FreeType refuses.
  IxaProject project;
  project.pages.push_back(
      rendertest::page(R"([{"type":"text","x":0,"y":0,"width":1,"height":1,)" + blocks + "]"));
  EXPECT_FALSE(IxaPreview::pdf(project).empty());
}

}  // namespace
}  // namespace zorla
