// The paint stage: fills (solid, linear, radial, image), the layer's own
// image, and strokes, all inside the layer's outline.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

#include "projectmodel/render/CairoGuard.h"
#include "projectmodel/render/DataUrl.h"
#include "projectmodel/render/ImageDecoder.h"
#include "projectmodel/render/IxaRenderer.h"

namespace zorla {

namespace {

using cairoguard::SavedState;

// Stops after the first 64 in file order are dropped before sorting, so the limit goes by their
// place in the list, not by their position.
constexpr std::size_t kMaxStops = 64;

// A non-empty array made only of objects.
const json::Array* objectArray(const json::Object& o, std::string_view key) {
  const json::Array* a = json::arrayMember(o, key);
  if (a == nullptr || a->empty()) return nullptr;
  for (const json::Value& v : *a) {
    if (!v.is_object()) return nullptr;
  }
  return a;
}

cairo_fill_rule_t cairoRule(FillRule rule) {
  return rule == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING;
}

struct Stop {
  double position;
  Color colour;
};

}  // namespace

// Draws in a fixed order, each step over the one before: the fills, the layer's own image, then
// the strokes. The lists "paints" and "strokes" take precedence over the single "fill" and
// "stroke" members, which are read only if the list is missing, empty or not made of objects
// alone.
void IxaRenderer::paint(const IxaNode& node) {
  const auto shape = outline(node);
  if (!shape) return;
  const Path& path = *shape;
  const FillRule rule =
      json::stringMember(node.raw, "fillRule") == "evenodd" ? FillRule::evenOdd : FillRule::nonZero;

  if (node.type != "line" && node.type != "arrow") {
    // A list whose paints are all hidden still counts as present, so "fill" is not used in its
    // place.
    if (const json::Array* paints = objectArray(node.raw, "paints")) {
      for (const json::Value& v : *paints) {
        const json::Object& p = v.get_object();
        // A missing "visible" compares unequal to false, so paints are shown unless they say
        // otherwise.
        if (json::boolMember(p, "visible") == false) continue;
        fill(p, node, path, rule);
      }
    } else if (const auto fillText = json::stringMember(node.raw, "fill")) {
      if (const auto colour = IxaColor::parse(*fillText)) fillColour(path, rule, *colour);
    }
    if (const auto image = json::stringMember(node.raw, "image"); image && !image->empty()) {
      fillImage(*image, node, path);
    }
  }

  if (const json::Array* strokes = objectArray(node.raw, "strokes")) {
    for (const json::Value& v : *strokes) {
      const json::Object& s = v.get_object();
      if (s.empty() || json::boolMember(s, "visible") == false) continue;
      const json::Object* p = json::objectMember(s, "paint");
      if (p == nullptr) continue;
      // The colour and its opacity come from the nested paint, the width from the stroke itself.
      // Without a colour or a positive width nothing is drawn.
      const auto colour = IxaColor::parse(json::stringMember(*p, "color"),
                                          IxaNode::number(*p, "opacity").value_or(1));
      const auto width = IxaNode::number(s, "width");
      if (colour && width && *width > 0) stroke(path, *colour, *width);
    }
  } else if (const auto strokeText = json::stringMember(node.raw, "stroke")) {
    const auto colour = IxaColor::parse(*strokeText);
    const auto width = node.number("strokeWidth");
    if (colour && width && *width > 0) stroke(path, *colour, *width);
  }
}

// Sends one paint to the image, gradient or solid code. A paint without a type counts as solid,
// and so does one of an unknown type; a "shader" paint draws nothing.
void IxaRenderer::fill(const json::Object& paint, const IxaNode& node, const Path& outline,
                       FillRule rule) {
  const double opacity = IxaNode::number(paint, "opacity").value_or(1);
  const auto typeText = json::stringMember(paint, "type");
  const std::string_view type = typeText ? *typeText : std::string_view("solid");

  if (type == "image") {
    if (const auto image = json::stringMember(paint, "image")) fillImage(*image, node, outline, opacity);
    return;
  }
  if (type == "linear" || type == "radial") {
    fillGradient(paint, node, outline, rule, opacity, type == "radial");
    return;
  }
  auto colour = IxaColor::parse(json::stringMember(paint, "color"), opacity);
  if (!colour) {
    // A solid paint without a colour of its own takes its first stop's.
    if (const json::Array* stops = objectArray(paint, "stops")) {
      // The paint's opacity still applies to the borrowed colour; the stop's own opacity is not
      // read.
      colour = IxaColor::parse(json::stringMember(stops->front().get_object(), "color"), opacity);
    }
  }
  if (type == "shader" || !colour) return;
  fillColour(outline, rule, *colour);
}

void IxaRenderer::fillColour(const Path& outline, FillRule rule, const Color& colour) {
  cairo_t* cr = context_;
  SavedState state(cr);
  // The renderer's running alpha goes in with the source, so opacity that got no group of its own
  // still reaches this fill.
  if (!cairoguard::setSource(cr, colour, alpha_) || !cairoguard::setPath(cr, outline)) return;
  cairo_set_fill_rule(cr, cairoRule(rule));
  cairo_fill(cr);
}

void IxaRenderer::stroke(const Path& outline, const Color& colour, double width) {
  cairo_t* cr = context_;
  SavedState state(cr);
  if (!cairoguard::setSource(cr, colour, alpha_) || !cairoguard::setPath(cr, outline)) return;
  // Cairo centres the line on the outline, so a width of 4 reaches 2 units to each side, in the
  // node's local units.
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// Works in three steps: collect the usable stops, build a Cairo pattern in the node's local
// coordinates, then clip to the outline and paint the pattern through it.
void IxaRenderer::fillGradient(const json::Object& paint, const IxaNode& node, const Path& outline,
                               FillRule rule, double opacity, bool radial) {
  std::vector<Stop> stops;
  if (const json::Array* raw = json::arrayMember(paint, "stops")) {
    const bool allObjects =
        std::all_of(raw->begin(), raw->end(), [](const json::Value& v) { return v.is_object(); });
    const std::size_t n = allObjects ? std::min(raw->size(), kMaxStops) : 0;
    for (std::size_t i = 0; i < n; ++i) {
      const json::Object& s = (*raw)[i].get_object();
      const auto position = IxaNode::number(s, "position");
      if (!position) continue;
      // Stop and paint opacity multiply: 0.5 and 0.5 give 0.25.
      const auto colour = IxaColor::parse(json::stringMember(s, "color"),
                                          IxaNode::number(s, "opacity").value_or(1) * opacity);
      if (!colour) continue;
      stops.push_back({std::clamp(*position, 0.0, 1.0), *colour});
    }
  }
  // The sort must be stable: two stops at the same position make a hard edge, and their file order
  // decides which colour lies on which side.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.position < b.position; });
  // With fewer than two usable stops nothing is painted, not even a plain colour.
  if (stops.size() < 2) return;

  const double w = node.width, h = node.height;
  CairoPattern pattern;
  if (radial) {
    const double cx = w * IxaNode::number(paint, "cx").value_or(0.5);
    const double cy = h * IxaNode::number(paint, "cy").value_or(0.5);
    // The radius is a fraction of the longer side. A 200 by 100 node with the defaults gets its
    // centre at (100, 50) and a radius of 100.
    const double r = std::max(w, h) * IxaNode::number(paint, "radius").value_or(0.5);
    if (!std::isfinite(r) || r < 0) return;
    pattern.reset(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
  } else {
    // 0 degrees runs left to right, 90 top to bottom.
    const double theta = IxaNode::number(paint, "angle").value_or(0) * std::numbers::pi / 180;
    // Half the box's size in the direction of the angle, measured from the centre. For 200 by 100,
    // angle 0 runs from (0, 50) to (200, 50) and angle 90 from (100, 0) to (100, 100).
    const double dx = std::cos(theta) * w / 2, dy = std::sin(theta) * h / 2;
    pattern.reset(cairo_pattern_create_linear(w / 2 - dx, h / 2 - dy, w / 2 + dx, h / 2 + dy));
  }
  for (const Stop& s : stops) {
    // The running alpha is worked into each stop, because the pattern is later set as the source
    // without an alpha.
    const double a = s.colour.a * alpha_;
    cairo_pattern_add_color_stop_rgba(pattern.get(), s.position, cairoguard::unitClamp(s.colour.r),
                                      cairoguard::unitClamp(s.colour.g),
                                      cairoguard::unitClamp(s.colour.b), cairoguard::unitClamp(a));
  }
  // Pad: the end colours continue beyond the gradient's ends.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);

  cairo_t* cr = context_;
  SavedState state(cr);
  if (!cairoguard::setPath(cr, outline)) return;
  cairo_set_fill_rule(cr, cairoRule(rule));
  cairo_clip(cr);
  if (!cairoguard::setSource(cr, pattern.get())) return;
  cairo_paint(cr);
}

// Decodes an image from its data URL and draws it through the outline. The budget is tested before
// any decoding, and text that yields no bytes does not use it up.
void IxaRenderer::fillImage(std::string_view image, const IxaNode& node, const Path& outline,
                            double alpha) {
  if (images_ >= imageBudget) return;
  const auto bytes = DataUrl::imageBytes(image);
  if (!bytes) return;
  // Counted from here on, whether or not the bytes turn out to be an image.
  ++images_;
  const auto decoded = ImageDecoder::decode(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()), imageEdge);
  if (!decoded) return;
  cairo_surface_t* surface = decoded->get();
  const double iw = cairo_image_surface_get_width(surface);
  const double ih = cairo_image_surface_get_height(surface);

  // Aspect fill: cover the whole box, centred, cropped by the outline.
  const double scale = std::max(node.width / iw, node.height / ih);
  const double dw = iw * scale, dh = ih * scale;
  cairo_t* cr = context_;
  SavedState state(cr);
  // The outline is in node coordinates, so it must be clipped before the context is moved and
  // scaled to image pixels.
  if (!cairoguard::setPath(cr, outline)) return;
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
  if (!cairoguard::translate(cr, (node.width - dw) / 2, (node.height - dh) / 2) ||
      !cairoguard::scale(cr, scale, scale)) {
    return;
  }
  CairoPattern pattern(cairo_pattern_create_for_surface(surface));
  // Padding keeps the filter from blending the image's edge pixels with transparency.
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern.get(), CAIRO_FILTER_GOOD);
  if (!cairoguard::setSource(cr, pattern.get())) return;
  // Padding would also smear the edge pixels over any part of the outline beyond the image, so
  // painting is limited to the image's own rectangle.
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_clip(cr);
  cairo_paint_with_alpha(cr, cairoguard::unitClamp(alpha * alpha_));
}

}  // namespace zorla
