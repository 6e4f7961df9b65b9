/*
 * Checks the geometry types with small figures that can be worked out by hand: affine transforms,
 * rectangles with a separate null state, and paths stored as lists of elements. Results that go
 * through trigonometry or division are compared within a tolerance by the two helpers, while exact
 * comparison is kept for values that involve no rounding. The path tests look at the stored
 * elements as well as the outline's box, since later drawing depends on where a subpath starts and
 * ends.
 */
#include "projectmodel/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zorla {
namespace {

void expectPoint(Point got, Point want, double tolerance = 1e-9) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
}

void expectRect(const Rect& got, double x, double y, double w, double h, double tolerance = 1e-9) {
  // A null rectangle ends the helper here, before its coordinates are read; the calling test still
  // goes on.
  ASSERT_FALSE(got.isNull());
  EXPECT_NEAR(got.x(), x, tolerance);
  EXPECT_NEAR(got.y(), y, tolerance);
  EXPECT_NEAR(got.width(), w, tolerance);
  EXPECT_NEAR(got.height(), h, tolerance);
}

TEST(Affine, thenAppliesThisTransformFirst) {
  const Affine scale = Affine::scaling(2, 3);
  const Affine move = Affine::translation(10, 20);
  // Scaling first takes (1, 1) to (2, 3) and moving gives (12, 23). In the other order it is (11,
  // 21) and then (22, 63).
  expectPoint(scale.then(move).apply({1, 1}), {12, 23});
  expectPoint(move.then(scale).apply({1, 1}), {22, 63});
  // Clockwise on screen: +x turns to +y.
  expectPoint(Affine::rotation(std::numbers::pi / 2).apply({1, 0}), {0, 1});
}

TEST(Affine, inverseUndoesAndSingularHasNone) {
  const Affine t = Affine::rotation(0.3).then(Affine::scaling(2, -5)).then(Affine::translation(7, -9));
  auto inv = t.inverted();
  ASSERT_TRUE(inv);
  expectPoint(inv->apply(t.apply({3, 4})), {3, 4});
  EXPECT_FALSE(Affine::scaling(0, 1).inverted());
  // The determinant is NaN here, which does not compare equal to zero, so a test for zero alone
  // would let it through.
  EXPECT_FALSE((Affine{NAN, 0, 0, 1, 0, 0}).inverted());
}

TEST(Rect, nullIsDistinctFromZeroSize) {
  const Rect null;
  const Rect zero(0, 0, 0, 0);
  EXPECT_TRUE(null.isNull());
  EXPECT_FALSE(zero.isNull());
  EXPECT_NE(null, zero);
  EXPECT_EQ(null, Rect::null());
  EXPECT_TRUE(zero.isEmpty());
  EXPECT_FALSE(Rect(0, 0, 1, 1).isEmpty());
  // Null is the identity of union; a zero-size rectangle still counts.
  EXPECT_EQ(null.united(Rect(1, 2, 3, 4)), Rect(1, 2, 3, 4));
  EXPECT_EQ(Rect(1, 2, 3, 4).united(null), Rect(1, 2, 3, 4));
  expectRect(zero.united(Rect(5, 5, 1, 1)), 0, 0, 6, 6);
  EXPECT_TRUE(null.applying(Affine::translation(1, 1)).isNull());
}

TEST(Rect, standardisesNegativeSizesAndBoxesTransforms) {
  // The origin moves to the smaller corner: 10 - 4 = 6 and 10 - 6 = 4.
  expectRect(Rect(10, 10, -4, -6), 6, 4, 4, 6);
  // The corner (0, 50) turns to the leftmost x, -50 * sqrt(0.5), and (100, 0) to the rightmost,
  // 100 * sqrt(0.5), which makes the width 150 * sqrt(0.5).
  expectRect(Rect(0, 0, 100, 50).applying(Affine::rotation(std::numbers::pi / 4)), -50 * std::sqrt(0.5), 0,
             150 * std::sqrt(0.5), 150 * std::sqrt(0.5));
}

TEST(Path, drawingWithoutACurrentPointStartsASubpath) {
  Path p;
  p.close();
  EXPECT_TRUE(p.empty());
  p.lineTo({3, 4});
  ASSERT_EQ(p.elements().size(), 1u);
  EXPECT_EQ(p.elements()[0].kind, PathElement::Kind::move);
  p.lineTo({5, 4});
  p.close();
  // Closing takes the current point back to the start of the subpath, not to the last point drawn,
  // (5, 4).
  EXPECT_EQ(p.currentPoint(), (Point{3, 4}));
}

TEST(Path, tangentArcMeetsBothLinesAtTheRadius) {
  Path p;
  p.moveTo({0, 0});
  // At a right angle the tangent points lie one radius from the corner (10, 0), which puts them at
  // (6, 0) and (10, 4).
  p.arcTo({10, 0}, {10, 10}, 4);
  // Line to the first tangent point, then the quarter arc about (6, 4).
  ASSERT_GE(p.elements().size(), 3u);
  EXPECT_EQ(p.elements()[1].kind, PathElement::Kind::line);
  expectPoint(p.elements()[1].points[0], {6, 0});
  expectPoint(*p.currentPoint(), {10, 4});
  // The number of curves is left open; what counts is that their ends lie on the circle.
  for (std::size_t i = 2; i < p.elements().size(); ++i) {
    const PathElement& e = p.elements()[i];
    ASSERT_EQ(e.kind, PathElement::Kind::cubic);
    const Point end = e.end();
    EXPECT_NEAR(std::hypot(end.x - 6, end.y - 4), 4, 1e-9);
  }
  // A zero radius or collinear points give a plain line to the corner.
  Path q;
  q.moveTo({0, 0});
  q.arcTo({10, 0}, {20, 0}, 4);
  q.arcTo({10, 5}, {0, 9}, 0);
  ASSERT_EQ(q.elements().size(), 3u);
  EXPECT_EQ(q.elements()[1], (PathElement{PathElement::Kind::line, {Point{10, 0}, {}, {}}}));
  EXPECT_EQ(q.elements()[2], (PathElement{PathElement::Kind::line, {Point{10, 5}, {}, {}}}));
}

TEST(Path, shapesStayInsideTheirRectangle) {
  const Rect box(10, 20, 100, 40);
  Path ellipse;
  ellipse.addEllipse(box);
  expectRect(ellipse.controlBox(), 10, 20, 100, 40, 1e-9);
  // The ellipse starts at its rightmost point: x is 10 + 100 and y the middle, 20 + 40 / 2.
  expectPoint(ellipse.elements().front().points[0], {110, 40});
  EXPECT_EQ(ellipse.elements().back().kind, PathElement::Kind::close);

  Path rounded;
  rounded.addRoundedRect(box, 50);  // limited to half the shorter side
  expectRect(rounded.controlBox(), 10, 20, 100, 40, 1e-9);
  // The radius of 50 is cut to 20, so the outline starts on the top edge at x = 10 + 20.
  expectPoint(rounded.elements().front().points[0], {30, 20});

  Path square;
  square.addRoundedRect(box, 0);
  Path plain;
  plain.addRect(box);
  EXPECT_EQ(square, plain);
  EXPECT_EQ(plain.elements().size(), 5u);

  Path none;
  none.addRect(Rect());
  none.addEllipse(Rect());
  EXPECT_TRUE(none.empty());
}

TEST(Path, transformMovesEveryUsedPoint) {
  Path p;
  p.moveTo({1, 1});
  p.quadTo({2, 2}, {3, 1});
  p.close();
  Path t = p.transformed(Affine::scaling(10, -1));
  // The control point (2, 2) becomes (20, -2) and counts towards the box, so y runs from -2 to -1
  // and x from 10 to 30.
  expectRect(t.controlBox(), 10, -2, 20, 1);
  EXPECT_EQ(t.elements()[2].kind, PathElement::Kind::close);
  EXPECT_EQ(t.currentPoint(), (Point{10, -1}));
}

}  // namespace
}  // namespace zorla
