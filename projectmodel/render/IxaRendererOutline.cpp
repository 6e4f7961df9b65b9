// Outlines: the shape of a layer in its local coordinates, used to fill,
// stroke and clip it.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "projectmodel/IxaPath.h"
#include "projectmodel/render/IxaRenderer.h"

namespace zorla {

namespace {

constexpr int kMaxPoints = 100;

// Places the points on the ellipse that fits the node's box, so a box that is not square stretches
// the shape. A star has two vertices per point, every odd one drawn in to the inner radius: 5
// points give 10 vertices, 36 degrees apart.
Path polygon(const IxaNode& node, bool star) {
  // Truncate towards zero, then keep 3 … 100 points.
  const double wanted = node.number("pointCount").value_or(star ? 5 : 6);
  // Clamping comes before the cast, since converting a double too large for int is undefined. 3.9
  // gives 3 and 500 gives 100.
  const int count = static_cast<int>(std::clamp(std::trunc(wanted), 3.0, double{kMaxPoints}));
  const int vertices = star ? 2 * count : count;
  const double inner = std::clamp(node.number("innerRadius").value_or(0.43), 0.01, 0.99);
  const double cx = node.width / 2, cy = node.height / 2;
  Path path;
  for (int i = 0; i < vertices; ++i) {
    // Vertex 0 at the top centre, then clockwise on screen.
    const double a = i * 2 * std::numbers::pi / vertices - std::numbers::pi / 2;
    const double r = star && i % 2 == 1 ? inner : 1;
    // A triangle in a 100 by 100 box gets about (50, 0), (93.3, 75) and (6.7, 75).
    const Point p{cx + r * std::cos(a) * node.width / 2, cy + r * std::sin(a) * node.height / 2};
    if (i == 0) {
      path.moveTo(p);
    } else {
      path.lineTo(p);
    }
  }
  path.close();
  return path;
}

// 0 … limit; anything not a positive number is 0.
double radiusWithin(double r, double limit) {
  // Written as a negated test so that NaN ends up as 0 too.
  if (!(r > 0)) return 0;
  return std::min(r, limit);
}

Path rectangle(const IxaNode& node) {
  const double w = node.width, h = node.height;
  // Half the shorter side keeps two neighbouring arcs from overlapping.
  const double limit = std::min(w, h) / 2;
  Path path;
  // Separate corner radii count only as a list of exactly four numbers with at least one above
  // zero; otherwise the single "radius" decides. In a 100 by 40 box the limit is 20, so corners of
  // 30, 0, 0, 0 start the path at (20, 0).
  if (const json::Array* corners = json::arrayMember(node.raw, "corners"); corners && corners->size() == 4) {
    double r[4];
    bool numbers = true, anyRound = false;
    for (std::size_t i = 0; i < 4; ++i) {
      const auto v = json::number((*corners)[i]);
      if (!v) {
        numbers = false;
        break;
      }
      anyRound = anyRound || *v > 0;
      r[i] = radiusWithin(*v, limit);
    }
    if (numbers && anyRound) {
      // Top-left, top-right, bottom-right, bottom-left; a zero radius is a sharp corner.
      path.moveTo({r[0], 0});
      path.lineTo({w - r[1], 0});
      path.arcTo({w, 0}, {w, r[1]}, r[1]);
      path.lineTo({w, h - r[2]});
      path.arcTo({w, h}, {w - r[2], h}, r[2]);
      path.lineTo({r[3], h});
      path.arcTo({0, h}, {0, h - r[3]}, r[3]);
      path.lineTo({0, r[0]});
      path.arcTo({0, 0}, {r[0], 0}, r[0]);
      path.close();
      return path;
    }
  }
  const double r = radiusWithin(node.number("radius").value_or(0), limit);
  if (r > 0) {
    path.addRoundedRect(node.bounds(), r);
  } else {
    path.addRect(node.bounds());
  }
  return path;
}

}  // namespace

// Types are matched by exact name, and any type not named here gets the rectangle, which is
// therefore the default shape.
std::optional<Path> IxaRenderer::outline(const IxaNode& node) {
  const std::string& type = node.type;
  if (type == "ellipse") {
    Path p;
    p.addEllipse(node.bounds());
    return p;
  }
  if (type == "polygon" || type == "star") return polygon(node, type == "star");
  // An open path from the top left to the bottom right of the box. It encloses no area, and
  // paint() gives these types strokes only.
  if (type == "line" || type == "arrow") {
    Path p;
    p.moveTo({0, 0});
    p.lineTo({node.width, node.height});
    return p;
  }
  if (type == "path") {
    const auto data = json::stringMember(node.raw, "path");
    if (!data || data->empty()) return std::nullopt;
    auto parsed = IxaPath::parse(*data);
    if (!parsed) return std::nullopt;
    const auto pw = node.number("pathWidth");
    const auto ph = node.number("pathHeight");
    // Path data drawn for a box of pathWidth by pathHeight is stretched to the node: width 200
    // with pathWidth 100 doubles x. A missing or non-positive size leaves that axis unscaled.
    const double sx = pw && *pw > 0 ? node.width / *pw : 1;
    const double sy = ph && *ph > 0 ? node.height / *ph : 1;
    return parsed->transformed(Affine::scaling(sx, sy));
  }
  return rectangle(node);
}

}  // namespace zorla
