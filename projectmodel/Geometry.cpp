/*
 * Holds the plane geometry: affine maps, rectangles kept with non-negative sizes, and paths stored
 * as lists of elements. Path methods append elements while tracking the current point and the
 * start of the subpath, which later segments and close() depend on. Arcs, ellipses and rounded
 * rectangles are reduced to lines and cubics, so transforming a path or boxing it only has to
 * visit stored points.
 */
#include "projectmodel/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorla {

// A quarter turn takes (1, 0) to (0, 1), which is clockwise where y points down.
Affine Affine::rotation(double radians) {
  const double s = std::sin(radians);
  const double c = std::cos(radians);
  return {c, s, -s, c, 0, 0};
}

// The result applies this map first and `n` second, so the order matters. This map's translation
// goes through `n` as well: a shift by (3, 0) followed by scaling by 2 shifts by (6, 0).
Affine Affine::then(const Affine& n) const {
  return {n.a * a + n.c * b,       n.b * a + n.d * b,       n.a * c + n.c * d,
          n.b * c + n.d * d,       n.a * tx + n.c * ty + n.tx, n.b * tx + n.d * ty + n.ty};
}

std::optional<Affine> Affine::inverted() const {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det) || !isFinite()) return std::nullopt;
  Affine r{d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  // A tiny determinant passes the test above, yet dividing by it can still overflow.
  if (!r.isFinite()) return std::nullopt;
  return r;
}

bool Affine::isFinite() const {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(tx) &&
         std::isfinite(ty);
}

// A negative size is turned round: x 10 with width -4 becomes x 6 with width 4. A rectangle of
// zero size is not null either, which lets controlBox() grow its box from single points.
Rect::Rect(double x, double y, double width, double height)
    : x_(width < 0 ? x + width : x),
      y_(height < 0 ? y + height : y),
      width_(std::abs(width)),
      height_(std::abs(height)),
      null_(false) {}

Rect Rect::united(const Rect& o) const {
  if (null_) return o;
  if (o.null_) return *this;
  const double x0 = std::min(minX(), o.minX());
  const double y0 = std::min(minY(), o.minY());
  const double x1 = std::max(maxX(), o.maxX());
  const double y1 = std::max(maxY(), o.maxY());
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

// Any corner may end up outermost after a rotation, so all four are mapped. The result is the
// upright box around them, which can be larger than the turned shape.
Rect Rect::applying(const Affine& t) const {
  if (null_) return Rect();
  const Point corners[4] = {t.apply({minX(), minY()}), t.apply({maxX(), minY()}), t.apply({maxX(), maxY()}),
                            t.apply({minX(), maxY()})};
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect(x0, y0, x1 - x0, y1 - y0);
}

namespace {
// The number of leading entries in `points` that an element uses; the others are filler and must
// stay out of transforms and boxes.
int pointCount(PathElement::Kind kind) {
  switch (kind) {
    case PathElement::Kind::move:
    case PathElement::Kind::line: return 1;
    case PathElement::Kind::quad: return 2;
    case PathElement::Kind::cubic: return 3;
    case PathElement::Kind::close: return 0;
  }
  return 0;
}

Point plus(Point p, Point q) { return {p.x + q.x, p.y + q.y}; }
Point minus(Point p, Point q) { return {p.x - q.x, p.y - q.y}; }
Point times(Point p, double k) { return {p.x * k, p.y * k}; }
double length(Point p) { return std::hypot(p.x, p.y); }
}  // namespace

Point PathElement::end() const {
  const int n = pointCount(kind);
  // A close element stores no point, so this gives a default Point and not the start of the
  // subpath.
  return n == 0 ? Point{} : points[static_cast<std::size_t>(n - 1)];
}

void Path::moveTo(Point p) {
  elements_.push_back({PathElement::Kind::move, {p, {}, {}}});
  current_ = p;
  subpathStart_ = p;
}

void Path::lineTo(Point p) {
  // With no point to start from, the line becomes a move and its end opens the subpath.
  if (!current_) return moveTo(p);
  elements_.push_back({PathElement::Kind::line, {p, {}, {}}});
  current_ = p;
}

void Path::quadTo(Point control, Point end) {
  // A curve with no start begins at its first control point.
  if (!current_) moveTo(control);
  elements_.push_back({PathElement::Kind::quad, {control, end, {}}});
  current_ = end;
}

void Path::cubicTo(Point control1, Point control2, Point end) {
  if (!current_) moveTo(control1);
  elements_.push_back({PathElement::Kind::cubic, {control1, control2, end}});
  current_ = end;
}

void Path::close() {
  if (elements_.empty()) return;
  elements_.push_back({PathElement::Kind::close, {}});
  // A segment added after the close continues from the subpath's start without a new move.
  current_ = subpathStart_;
}

namespace {
// Cubic pieces of at most a quarter turn for the arc of an ellipse with radii
// (rx, ry) about `centre`, from angle a0 to a1 (radians, y down).
void appendArc(Path& path, Point centre, double rx, double ry, double a0, double a1) {
  const double sweep = a1 - a0;
  // Rounding may leave a full turn slightly over four quarters; the 1e-9 keeps that from making a
  // fifth piece.
  const int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
  const double step = sweep / pieces;
  // The distance of the control points for radius 1, about 0.5523 for a quarter turn. A negative
  // step makes it negative, so the same formulas draw both directions.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < pieces; ++i) {
    const double s = a0 + step * i;
    const double e = s + step;
    const Point p0{centre.x + rx * std::cos(s), centre.y + ry * std::sin(s)};
    const Point p3{centre.x + rx * std::cos(e), centre.y + ry * std::sin(e)};
    // The control points lie on the tangents at the ends: c1 forward from p0, c2 back from p3.
    // This makes neighbouring pieces join smoothly.
    const Point c1{p0.x - k * rx * std::sin(s), p0.y + k * ry * std::cos(s)};
    const Point c2{p3.x + k * rx * std::sin(e), p3.y - k * ry * std::cos(e)};
    path.cubicTo(c1, c2, p3);
  }
}
}  // namespace

// Rounds the corner with a line to the first tangent point and an arc to the second. The path
// stops at that second point: `end` only gives the direction of the outgoing side.
void Path::arcTo(Point corner, Point end, double radius) {
  if (!current_) {
    moveTo(corner);
    return;
  }
  const Point p0 = *current_;
  const Point v1 = minus(p0, corner);
  const Point v2 = minus(end, corner);
  const double l1 = length(v1);
  const double l2 = length(v2);
  const double cross = v1.x * v2.y - v1.y * v2.x;
  // These cases leave no corner to round. Written as !(radius > 0), the test also catches NaN, and
  // scaling by both lengths makes the last one depend on the angle alone, not on the size of the
  // drawing.
  if (!(radius > 0) || l1 == 0 || l2 == 0 || !std::isfinite(l1) || !std::isfinite(l2) ||
      std::abs(cross) <= 1e-12 * l1 * l2) {
    lineTo(corner);
    return;
  }
  const Point u1 = times(v1, 1 / l1);
  const Point u2 = times(v2, 1 / l2);
  const double cosAngle = std::clamp(u1.x * u2.x + u1.y * u2.y, -1.0, 1.0);
  const double half = std::acos(cosAngle) / 2;
  // For a right angle and radius 10, `half` is 45 degrees, the tangent points lie 10 from the
  // corner, and the centre lies about 14.14 from it on the bisector.
  const double along = radius / std::tan(half);
  const Point t1 = plus(corner, times(u1, along));
  const Point t2 = plus(corner, times(u2, along));
  const Point bisector = plus(u1, u2);
  const Point centre = plus(corner, times(bisector, (radius / std::sin(half)) / length(bisector)));
  lineTo(t1);
  const double a0 = std::atan2(t1.y - centre.y, t1.x - centre.x);
  double a1 = std::atan2(t2.y - centre.y, t2.x - centre.x);
  // The arc is the short way round (less than half a turn).
  double sweep = a1 - a0;
  while (sweep > std::numbers::pi) sweep -= 2 * std::numbers::pi;
  while (sweep < -std::numbers::pi) sweep += 2 * std::numbers::pi;
  a1 = a0 + sweep;
  appendArc(*this, centre, radius, radius, a0, a1);
}

void Path::addRect(const Rect& r) {
  if (r.isNull()) return;
  moveTo({r.minX(), r.minY()});
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addEllipse(const Rect& r) {
  if (r.isNull()) return;
  const Point centre{r.minX() + r.width() / 2, r.minY() + r.height() / 2};
  const double rx = r.width() / 2;
  const double ry = r.height() / 2;
  // appendArc() adds only curves, so the path must already stand at angle 0, where the first one
  // starts.
  moveTo({centre.x + rx, centre.y});
  appendArc(*this, centre, rx, ry, 0, 2 * std::numbers::pi);
  close();
}

void Path::addRoundedRect(const Rect& r, double radius) {
  if (r.isNull()) return;
  // With a larger radius the arcs of neighbouring corners would overlap: a 100 by 40 rectangle
  // allows at most 20.
  const double limit = std::min(r.width(), r.height()) / 2;
  const double rad = std::min(radius, limit);
  if (!(rad > 0)) return addRect(r);
  // Starting after the top left corner lets each arcTo() draw the straight edge before its corner,
  // and the last arc ends where the path began.
  moveTo({r.minX() + rad, r.minY()});
  arcTo({r.maxX(), r.minY()}, {r.maxX(), r.maxY()}, rad);
  arcTo({r.maxX(), r.maxY()}, {r.minX(), r.maxY()}, rad);
  arcTo({r.minX(), r.maxY()}, {r.minX(), r.minY()}, rad);
  arcTo({r.minX(), r.minY()}, {r.maxX(), r.minY()}, rad);
  close();
}

Path Path::transformed(const Affine& t) const {
  Path out = *this;
  for (PathElement& e : out.elements_) {
    for (int i = 0; i < pointCount(e.kind); ++i) {
      auto& p = e.points[static_cast<std::size_t>(i)];
      p = t.apply(p);
    }
  }
  // The tracked points move too, so segments added to the copy continue from the mapped position.
  if (out.current_) out.current_ = t.apply(*out.current_);
  out.subpathStart_ = t.apply(out.subpathStart_);
  return out;
}

// Control points count as well, so the box encloses the curves but may be larger than they are.
Rect Path::controlBox() const {
  Rect box;
  for (const PathElement& e : elements_) {
    for (int i = 0; i < pointCount(e.kind); ++i) {
      const Point& p = e.points[static_cast<std::size_t>(i)];
      box = box.united(Rect(p.x, p.y, 0, 0));
    }
  }
  return box;
}

}  // namespace zorla
