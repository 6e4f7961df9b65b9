/*
 * Turns a text node into a positioned Pango layout. The node's keys are first read into a style
 * with defaults, then the style becomes a font description, attributes and alignment. Line breaks
 * come from the shared line-breaking code rather than from Pango, and the finished layout is
 * measured to place it vertically. Lengths pass through one clamping conversion on their way to
 * Pango, and drawn text passes through one filter for characters cairo refuses.
 */
#include "projectmodel/render/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "projectmodel/IxaProject.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

// The largest length in points that becomes a Pango unit; 2^21 points would
// already overflow a 32-bit int at 1024 units a point.
constexpr double kMaxPoints = 1'000'000;

// Only the first visible paint is asked for a colour.
std::optional<Color> paintColour(const IxaNode& node) {
  // One entry that is not an object rejects the whole list, even when a valid paint comes before
  // it. The caller then falls back to the fill.
  const json::Array* paints = json::arrayMember(node.raw, "paints");
  if (paints == nullptr) return std::nullopt;
  for (const json::Value& v : *paints) {
    if (!v.is_object()) return std::nullopt;
  }
  for (const json::Value& v : *paints) {
    const json::Object& paint = v.get_object();
    if (json::boolMember(paint, "visible") == false) continue;
    // This returns even when the colour does not parse, so later paints are not tried.
    return IxaColor::parse(json::stringMember(paint, "color"),
                           IxaNode::number(paint, "opacity").value_or(1));
  }
  return std::nullopt;
}

}  // namespace

// The fixed words below are plain ASCII, and no other text is canonically
// equivalent to an ASCII word made of these letters, so a byte comparison is
// the canonical comparison here.
std::optional<TextStyle> TextStyle::of(const IxaNode& node) {
  const auto raw = json::stringMember(node.raw, "text");
  if (!raw || raw->empty()) return std::nullopt;
  TextStyle s;
  s.text = drawableText(IxaProject::clean(*raw, maxScalars));
  // Tested again because cleaning and filtering can leave nothing of a text that was not empty.
  if (s.text.empty()) return std::nullopt;

  s.fontSize = textlines::fontSize(node);
  if (const auto family = json::stringMember(node.raw, "fontFamily"); family && !family->empty()) {
    s.family = std::string(*family);
  }
  // A weight of 700 gives (700 - 400) / 500 * 0.6 = 0.36, which pangoWeight() brings back to 700
  // because 0.4 is its nearest row.
  if (const auto weight = node.number("fontWeight")) s.weightTrait = (*weight - 400) / 500 * 0.6;
  s.italic = json::stringMember(node.raw, "fontStyle") == "italic";

  // A usable paint wins over the fill. A fill that does not parse gives opaque black, and with
  // neither key the style's default colour stays.
  if (auto c = paintColour(node)) {
    s.colour = *c;
  } else if (const auto fill = json::stringMember(node.raw, "fill")) {
    s.colour = IxaColor::parse(*fill).value_or(Color{0, 0, 0, 1});
  }

  const auto align = json::stringMember(node.raw, "textAlign");
  // A missing or unknown value falls through to left, as the vertical alignment below falls
  // through to top.
  s.align = align == "center"    ? TextAlign::center
            : align == "right"   ? TextAlign::right
            : align == "justify" ? TextAlign::justify
                                 : TextAlign::left;

  s.lineHeight = textlines::lineHeight(node, s.fontSize);
  s.letterSpacing = node.number("letterSpacing").value_or(0);
  s.autoWidth = json::stringMember(node.raw, "textResize") == "auto-width";

  const auto vertical = json::stringMember(node.raw, "verticalAlign");
  s.verticalAlign = vertical == "middle"   ? VerticalAlign::middle
                    : vertical == "bottom" ? VerticalAlign::bottom
                                           : VerticalAlign::top;
  return s;
}

std::string drawableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  utf8::forEachScalar(text, [&](char32_t c) {
    // The mask drops the plane bits and the lowest bit, so one comparison catches the last two
    // code points of each plane: U+1FFFF & 0xFFFE is 0xFFFE, just as for U+FFFE.
    const bool nonCharacter = (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
    utf8::append(out, nonCharacter ? U'\uFFFD' : c);
  });
  return out;
}

PangoWeight pangoWeight(double trait) {
  // Named weights on the trait scale (−1 … 1) and their CSS numbers.
  static constexpr struct {
    double trait;
    int weight;
  } table[] = {{-0.8, 100}, {-0.6, 200}, {-0.4, 300}, {0.0, 400}, {0.23, 500},
               {0.3, 600},  {0.4, 700},  {0.56, 800}, {0.62, 900}};
  int best = 400;
  double distance = INFINITY;
  for (const auto& row : table) {
    const double d = std::fabs(row.trait - trait);
    // The strict comparison keeps the earlier, lighter row on a tie. A trait that is NaN or
    // infinite never compares as closer, so the result stays 400.
    if (d < distance) {
      distance = d;
      best = row.weight;
    }
  }
  return static_cast<PangoWeight>(best);
}

int pangoUnits(double points) {
  // NaN would pass through the clamp unchanged and has no integer value to round to, so it is
  // caught first; infinities also become 0 rather than the limit.
  if (!std::isfinite(points)) return 0;
  // At the limit the result is 1,000,000 * 1024 = 1,024,000,000, about half of what a 32-bit int
  // holds. A length of 12.5 points becomes 12,800 units.
  return static_cast<int>(std::lround(std::clamp(points, -kMaxPoints, kMaxPoints) * PANGO_SCALE));
}

void applyUnhintedOptions(PangoContext* context) {
  CairoFontOptions options(cairo_font_options_create());
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options.get());
  // Turning hinting off is not enough, since Pango would still round glyph positions to whole
  // device units and line widths would shift with the scale.
  pango_context_set_round_glyph_positions(context, FALSE);
}

// Builds the layout in a fixed order: font, attributes, alignment, text, then measuring, since the
// extents depend on all of the earlier settings.
std::optional<TextLayout> TextLayout::make(PangoContext* context, const IxaNode& node) {
  auto style = TextStyle::of(node);
  if (!style) return std::nullopt;
  GObjectRef<PangoLayout> layout(pango_layout_new(context));
  if (!layout) return std::nullopt;

  PangoFontDescriptionRef font(pango_font_description_new());
  pango_font_description_set_family(font.get(), style->family.c_str());
  pango_font_description_set_absolute_size(font.get(), pangoUnits(style->fontSize));
  pango_font_description_set_weight(font.get(), pangoWeight(style->weightTrait));
  pango_font_description_set_style(font.get(), style->italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_layout_set_font_description(layout.get(), font.get());

  PangoAttrListRef attributes(pango_attr_list_new());
  if (const int spacing = pangoUnits(style->letterSpacing); spacing != 0) {
    // The list takes ownership of each inserted attribute, so they are not freed here.
    pango_attr_list_insert(attributes.get(), pango_attr_letter_spacing_new(spacing));
  }
  // A line height of zero or less leaves the font's natural height.
  if (const int height = pangoUnits(style->lineHeight); height > 0) {
    pango_attr_list_insert(attributes.get(), pango_attr_line_height_new_absolute(height));
  }
  pango_layout_set_attributes(layout.get(), attributes.get());

  switch (style->align) {
    case TextAlign::left: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT); break;
    case TextAlign::center: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_CENTER); break;
    case TextAlign::right: pango_layout_set_alignment(layout.get(), PANGO_ALIGN_RIGHT); break;
    case TextAlign::justify:
      pango_layout_set_alignment(layout.get(), PANGO_ALIGN_LEFT);
      pango_layout_set_justify(layout.get(), TRUE);
      break;
  }
  // Broken as the scene measured them (textlines::drawnHeight), then made drawable.
  const std::vector<std::string> lines = textlines::lines(node);
  std::string broken;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) broken += '\n';
    // Each line is filtered on its own after breaking, so replaced characters do not affect where
    // the breaks fall.
    broken += drawableText(lines[i]);
  }
  // A width of -1 turns wrapping off, so the first measurement gives the true width of the widest
  // line. Auto-width text keeps this setting and is aligned within that line.
  pango_layout_set_width(layout.get(), -1);
  pango_layout_set_text(layout.get(), broken.data(), static_cast<int>(broken.size()));

  PangoRectangle logical{};
  pango_layout_get_extents(layout.get(), nullptr, &logical);
  if (!style->autoWidth) {
    // Wide enough for every line, so Pango breaks none of them again.
    const int natural = logical.width + 1;
    // A 200-point layer asks for 204,800 units. If the widest line measures 250,000, the width
    // becomes 250,001, one unit to spare, and the line overhangs the layer instead of wrapping.
    // The extents are read again because the height below must describe the final layout.
    pango_layout_set_width(layout.get(), std::max(natural, pangoUnits(std::clamp(node.width, 1.0, maxWidth))));
    pango_layout_get_extents(layout.get(), nullptr, &logical);
  }
  const double height = static_cast<double>(logical.height) / PANGO_SCALE;
  // The text box is one point taller than the text; a negative offset (text
  // taller than the layer) starts the text at the top.
  double offset = 0;
  // With a layer 100 points high and text of 39, middle gives (100 - 40) / 2 = 30 and bottom gives
  // 60. Text of 120 would give a negative offset in both cases, which the clamp below turns into
  // 0.
  if (style->verticalAlign == VerticalAlign::middle) offset = (node.height - (height + 1)) / 2;
  if (style->verticalAlign == VerticalAlign::bottom) offset = node.height - (height + 1);
  offset = std::max(offset, 0.0);
  return TextLayout(std::move(*style), std::move(layout), height, offset);
}

int TextLayout::lineCount() const { return pango_layout_get_line_count(layout_.get()); }

// Measured from the layout on each call, in points; the height is instead stored when the layout
// is made.
double TextLayout::width() const {
  PangoRectangle logical{};
  pango_layout_get_extents(layout_.get(), nullptr, &logical);
  return static_cast<double>(logical.width) / PANGO_SCALE;
}

}  // namespace zorla
