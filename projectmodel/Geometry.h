#pragma once
// Plain geometry for the model half: points, affine transforms, rectangles with
// an explicit null state, and vector paths. Coordinates grow downwards (y down).
// The renderer converts these to its drawing library; nothing here draws.
#include <array>
#include <optional>
#include <vector>

namespace zorla {

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// Maps (u, v) to (a·u + c·v + tx, b·u + d·v + ty).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine identity() { return {}; }
  static Affine translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Positive angles turn clockwise on screen, since y grows downwards.
  static Affine rotation(double radians);

  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // This transform first, then `next`.
  Affine then(const Affine& next) const;
  // Nothing when the transform collapses the plane (determinant 0) or is not finite.
  std::optional<Affine> inverted() const;
  bool isFinite() const;

  bool operator==(const Affine&) const = default;
};

// An axis-aligned rectangle, or the null rectangle ("nothing at all"), which is
// distinct from a rectangle of zero size. A default-constructed Rect is null.
class Rect {
 public:
  Rect() = default;
  // Negative sizes are standardised: the origin moves so that width and height are >= 0.
  Rect(double x, double y, double width, double height);
  static Rect null() { return Rect(); }

  bool isNull() const { return null_; }
  // Null, or without area.
  bool isEmpty() const { return null_ || !(width_ > 0) || !(height_ > 0); }

  // All zero for the null rectangle.
  double x() const { return x_; }
  double y() const { return y_; }
  double width() const { return width_; }
  double height() const { return height_; }
  double minX() const { return x_; }
  double minY() const { return y_; }
  double maxX() const { return x_ + width_; }
  double maxY() const { return y_ + height_; }

  // The smallest rectangle holding both; the null rectangle is the identity.
  Rect united(const Rect& other) const;
  // The axis-aligned box around the four transformed corners; null stays null.
  Rect applying(const Affine& t) const;

  bool operator==(const Rect&) const = default;

 private:
  double x_ = 0, y_ = 0, width_ = 0, height_ = 0;
  bool null_ = true;
};

struct PathElement {
  enum class Kind { move, line, quad, cubic, close };
  Kind kind = Kind::move;
  // move, line: points[0] is the end. quad: control, end. cubic: control 1,
  // control 2, end. close: unused.
  std::array<Point, 3> points{};

  Point end() const;
  bool operator==(const PathElement&) const = default;
};

// A vector path of subpaths made of lines and Bézier segments.
class Path {
 public:
  // A drawing element with no current point (nothing drawn yet, or only a
  // close at the very start) begins a subpath at its first point instead.
  void moveTo(Point p);
  void lineTo(Point p);
  void quadTo(Point control, Point end);
  void cubicTo(Point control1, Point control2, Point end);
  // Closes the current subpath; the current point returns to its start.
  // Does nothing on an empty path.
  void close();

  // Tangent arc: a line from the current point towards `corner`, then an arc of
  // `radius` tangent to the lines current→corner and corner→end, ending on the
  // second line. A zero radius or collinear points give a line to `corner`.
  void arcTo(Point corner, Point end, double radius);
  // Closed subpaths running clockwise on screen. A rectangle starts at its
  // top-left corner, a rounded one just right of it, an ellipse at its
  // right-most point. A null rectangle adds nothing; the radius is limited to
  // half the shorter side, and a radius of 0 or less gives a plain rectangle.
  void addRect(const Rect& r);
  void addEllipse(const Rect& r);
  void addRoundedRect(const Rect& r, double radius);

  bool empty() const { return elements_.empty(); }
  const std::vector<PathElement>& elements() const { return elements_; }
  std::optional<Point> currentPoint() const { return current_; }

  Path transformed(const Affine& t) const;
  // The box around every point, control points included; null for an empty path.
  Rect controlBox() const;

  bool operator==(const Path& other) const { return elements_ == other.elements_; }

 private:
  std::vector<PathElement> elements_;
  std::optional<Point> current_;
  Point subpathStart_;
};

}  // namespace zorla
