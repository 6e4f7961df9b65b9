#include "projectmodel/render/IxaRenderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "projectmodel/render/CairoGuard.h"
#include "projectmodel/render/TextLayout.h"

namespace zorla {

namespace {

using cairoguard::SavedState;

// Composites everything drawn while it lives once, at `opacity`: on its own
// offscreen group while groups are available, otherwise by multiplying the
// renderer's running alpha.
class OpacityScope {
 public:
  OpacityScope(cairo_t* cr, double opacity, int& groups, double& alpha, int limit)
      : cr_(cr), opacity_(opacity), groups_(groups), alpha_(alpha), savedAlpha_(alpha) {
    if (groups_ < limit) {
      cairo_push_group(cr_);
      ++groups_;
      grouped_ = true;
    } else {
      alpha_ *= opacity_;
    }
  }
  ~OpacityScope() {
    if (grouped_) {
      --groups_;
      cairo_pop_group_to_source(cr_);
      cairo_paint_with_alpha(cr_, cairoguard::unitClamp(opacity_));
    } else {
      alpha_ = savedAlpha_;
    }
  }
  OpacityScope(const OpacityScope&) = delete;
  OpacityScope& operator=(const OpacityScope&) = delete;

 private:
  cairo_t* cr_;
  double opacity_;
  int& groups_;
  double& alpha_;
  double savedAlpha_;
  bool grouped_ = false;
};

}  // namespace

IxaRenderer::IxaRenderer(cairo_t* context) : context_(context) {
  pango_.reset(pango_cairo_create_context(context_));
  if (pango_) {
    // Text is laid out in its own coordinates, whatever the transformation it
    // is drawn under: unhinted layout does not depend on it, and Pango would
    // otherwise load fonts at the device size, which FreeType refuses for
    // very large text.
    pango_context_set_matrix(pango_.get(), nullptr);
    applyUnhintedOptions(pango_.get());
  }
}

IxaRenderer::~IxaRenderer() = default;

void IxaRenderer::draw(const IxaScene& scene, const Rect& target, std::optional<Color> clearColor) {
  cairo_t* cr = context_;
  const bool finiteTarget = std::isfinite(target.x()) && std::isfinite(target.y()) &&
                            std::isfinite(target.width()) && std::isfinite(target.height());
  if (!finiteTarget || target.isEmpty()) return;
  SavedState state(cr);
  if (clearColor && cairoguard::setSource(cr, *clearColor)) {
    cairo_rectangle(cr, target.x(), target.y(), target.width(), target.height());
    cairo_fill(cr);
  }
  const Rect& b = scene.bounds;
  if (b.isEmpty()) return;
  cairo_rectangle(cr, target.x(), target.y(), target.width(), target.height());
  cairo_clip(cr);

  // Fit inside, centred; the scene's top edge lands at the top of the fitted area.
  const double s = std::min(target.height() / b.height(), target.width() / b.width());
  const Affine fit{s,
                   0,
                   0,
                   s,
                   target.minX() + (target.width() - b.width() * s) / 2 - b.minX() * s,
                   target.minY() + (target.height() - b.height() * s) / 2 - b.minY() * s};
  if (!cairoguard::transform(cr, fit)) return;
  cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
  cairo_clip(cr);

  if (scene.background) {
    if (const auto colour = IxaColor::parse(*scene.background); colour && cairoguard::setSource(cr, *colour, alpha_)) {
      cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
      cairo_fill(cr);
    }
  }
  for (const IxaNodePtr& root : scene.roots) draw(*root, nullptr, 0);
}

void IxaRenderer::draw(const IxaNode& node, const IxaNode* parent, std::size_t depth) {
  if (depth >= IxaScene::maxDepth || !node.visible()) return;
  cairo_t* cr = context_;
  SavedState state(cr);
  // A transform Cairo cannot use would break the context for everything
  // after it; such a node is left out with its subtree.
  if (!cairoguard::transform(cr, node.matrix(parent))) return;

  const auto opacity = node.number("opacity");
  if (opacity && *opacity <= 0) return;
  // Fixed words are ASCII; see TextStyle::of on why bytes compare canonically.
  const bool isText = node.type == "text";
  const bool isPainted = !isText && node.type != "group" && node.type != "slice";
  std::optional<TextLayout> laid;
  if (isText && pango_) laid = TextLayout::make(pango_.get(), node);

  std::optional<OpacityScope> group;
  if (opacity && *opacity < 1) {
    if (node.children.empty()) {
      // A leaf's group needs to be no larger than what the leaf can draw.
      const std::optional<Rect> extent = laid       ? textExtent(*laid)
                                         : isPainted ? paintExtent(node)
                                                     : std::nullopt;
      if (!extent) return;
      cairo_rectangle(cr, extent->x(), extent->y(), extent->width(), extent->height());
      cairo_clip(cr);
    }
    group.emplace(cr, *opacity, groups_, alpha_, groupLimit);
  }

  if (laid) {
    drawText(*laid);
  } else if (isPainted) {
    paint(node);
  }

  if (json::boolMember(node.raw, "clip") == true && node.type != "group") {
    const auto shape = outline(node);
    const Path clip = shape ? *shape : [&] {
      Path p;
      p.addRect(node.bounds());
      return p;
    }();
    if (cairoguard::setPath(cr, clip)) {
      cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
      cairo_clip(cr);
    } else {
      // A clip that cannot be built hides the children rather than showing
      // them unclipped.
      cairo_new_path(cr);
      return;
    }
  }
  for (const IxaNodePtr& child : node.children) draw(*child, &node, depth + 1);
}

void IxaRenderer::text(const IxaNode& node) {
  if (!pango_) return;
  if (const auto laid = TextLayout::make(pango_.get(), node)) drawText(*laid);
}

std::optional<Rect> IxaRenderer::textExtent(const TextLayout& laid) {
  PangoRectangle ink{}, logical{};
  pango_layout_get_extents(laid.layout(), &ink, &logical);
  const auto box = [&](const PangoRectangle& r) {
    return Rect(static_cast<double>(r.x) / PANGO_SCALE, static_cast<double>(r.y) / PANGO_SCALE + laid.offset(),
                static_cast<double>(r.width) / PANGO_SCALE, static_cast<double>(r.height) / PANGO_SCALE);
  };
  const Rect r = box(ink).united(box(logical));
  return Rect(r.x() - 1, r.y() - 1, r.width() + 2, r.height() + 2);
}

std::optional<Rect> IxaRenderer::paintExtent(const IxaNode& node) {
  const auto shape = outline(node);
  if (!shape || shape->empty()) return std::nullopt;
  const Rect box = shape->controlBox();
  if (box.isNull()) return std::nullopt;
  // Strokes reach half their width beyond the outline, and a mitred corner
  // up to the miter limit (10) times that.
  double widest = node.number("strokeWidth").value_or(0);
  if (const json::Array* strokes = json::arrayMember(node.raw, "strokes")) {
    for (const json::Value& v : *strokes) {
      if (v.is_object()) widest = std::max(widest, IxaNode::number(v.get_object(), "width").value_or(0));
    }
  }
  const double margin = 5 * widest + 1;
  return Rect(box.x() - margin, box.y() - margin, box.width() + 2 * margin, box.height() + 2 * margin);
}

void IxaRenderer::drawText(const TextLayout& laid) {
  cairo_t* cr = context_;
  SavedState state(cr);
  if (!cairoguard::setSource(cr, laid.style().colour, alpha_)) return;

  // Glyphs far larger on the device than any screen shows are drawn as
  // outlines taken at the text's own size: Cairo would otherwise ask FreeType
  // for the device size, which fails past 65,535 pixels and breaks the
  // context, and an image target would cache a bitmap per glyph at that size.
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const double deviceScale = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
  const bool raster = cairo_surface_get_type(cairo_get_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE;
  const double limit = raster ? maxRasterGlyphSize : maxVectorGlyphSize;
  if (laid.style().fontSize * deviceScale <= limit) {
    cairo_move_to(cr, 0, laid.offset());
    pango_cairo_show_layout(cr, laid.layout());
    return;
  }
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_move_to(cr, 0, laid.offset());
  pango_cairo_layout_path(cr, laid.layout());
  std::unique_ptr<cairo_path_t, decltype(&cairo_path_destroy)> outlines(cairo_copy_path(cr),
                                                                         cairo_path_destroy);
  cairo_new_path(cr);
  cairo_set_matrix(cr, &m);
  if (outlines && outlines->status == CAIRO_STATUS_SUCCESS) {
    cairo_append_path(cr, outlines.get());
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
}

}  // namespace zorla
