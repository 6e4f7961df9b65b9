/*
 * These tests check the geometry that IxaRenderer::outline returns for a layer written as JSON.
 * The outline is examined in two ways: by reading its elements, for exact points and vertex
 * counts, or by asking Cairo whether probe points lie inside it, for rounded shapes. Coordinates
 * are the layer's own, with the origin at its top-left corner, so the layer's x and y do not
 * appear in them. An absent outline and an empty one are different results and are tested apart.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestSupport.h"
#include "projectmodel/render/CairoGuard.h"
#include "projectmodel/render/IxaRenderer.h"

namespace zorla {
namespace {

using rendertest::node;

// Close and curve elements are not counted, so for a straight-sided shape the result is its number
// of corners.
std::size_t vertices(const Path& p) {
  std::size_t n = 0;
  for (const auto& e : p.elements()) {
    if (e.kind == PathElement::Kind::move || e.kind == PathElement::Kind::line) ++n;
  }
  return n;
}

// Only for layers that must have an outline. A missing one fails the test but yields an empty
// path, so the caller can go on. Tests that expect none call outline() directly.
Path outlineOf(std::string_view json) {
  auto n = node(json);
  auto o = IxaRenderer::outline(*n);
  EXPECT_TRUE(o.has_value()) << json;
  return o.value_or(Path{});
}

// Whether a point lies inside the outline, by Cairo's own fill test.
bool inside(const Path& p, double x, double y) {
  // One pixel is enough, because cairo_in_fill looks at the path alone and ignores the size of the
  // surface.
  auto c = rendertest::canvas(1, 1);
  EXPECT_TRUE(cairoguard::setPath(c.cr.get(), p));
  return cairo_in_fill(c.cr.get(), x, y) != 0;
}

TEST(Outline, polygonAndStarPointCounts) {
  // A star has two vertices per point, so the default 5 gives 10, 2.9 gives 3 points and 6
  // vertices, and 1000 is held to 100 points and 200 vertices. A polygon has at least 3 corners. A
  // count given as a string is ignored in favour of the default 6.
  const struct {
    const char* json;
    std::size_t vertices;
  } cases[] = {
      {R"({"type":"star","x":0,"y":0,"width":100,"height":100})", 10},
      {R"({"type":"star","x":0,"y":0,"width":100,"height":100,"pointCount":2.9})", 6},
      {R"({"type":"star","x":0,"y":0,"width":100,"height":100,"pointCount":1000})", 200},
      {R"({"type":"polygon","x":0,"y":0,"width":100,"height":100})", 6},
      {R"({"type":"polygon","x":0,"y":0,"width":100,"height":100,"pointCount":-4})", 3},
      {R"({"type":"polygon","x":0,"y":0,"width":100,"height":100,"pointCount":"8"})", 6},
  };
  for (const auto& c : cases) EXPECT_EQ(vertices(outlineOf(c.json)), c.vertices) << c.json;
}

TEST(Outline, polygonStartsAtTopCentreAndRunsClockwise) {
  const Path hex = outlineOf(R"({"type":"polygon","x":0,"y":0,"width":200,"height":100})");
  const auto& e = hex.elements();
  ASSERT_GE(e.size(), 3u);
  EXPECT_NEAR(e[0].points[0].x, 100, 1e-9);
  EXPECT_NEAR(e[0].points[0].y, 0, 1e-9);
  // Clockwise on screen (y down): the next vertex is to the right and lower.
  EXPECT_GT(e[1].points[0].x, 100);
  EXPECT_GT(e[1].points[0].y, 0);
  EXPECT_EQ(e.back().kind, PathElement::Kind::close);
}

TEST(Outline, starInnerRadiusIsClampedToOneHundredthAndNinetyNineHundredths) {
  // The outer radius is 100, so each distance is the inner radius in hundredths: 0 is raised to
  // 0.01, 1 is lowered to 0.99, and the default is 0.43.
  const struct {
    const char* json;
    double distance;
  } cases[] = {
      {R"({"type":"star","x":0,"y":0,"width":200,"height":200,"innerRadius":0})", 1},
      {R"({"type":"star","x":0,"y":0,"width":200,"height":200,"innerRadius":1})", 99},
      {R"({"type":"star","x":0,"y":0,"width":200,"height":200})", 43},
  };
  for (const auto& c : cases) {
    // Outer and inner vertices alternate from the top tip, so element 1 is the first inner one.
    const Point inner = outlineOf(c.json).elements()[1].points[0];
    EXPECT_NEAR(std::hypot(inner.x - 100, inner.y - 100), c.distance, 1e-6) << c.json;
  }
}

TEST(Outline, rectangleCornersAndRadius) {
  // Probe points near the top-left corner of a 100 by 40 rectangle: (4, 4)
  // is cut off by a radius of 20 but not by 8; (1, 1) is cut off by 8 too.
  const struct {
    // Four corner values run clockwise from the top left. All zeros give way to radius, and a list
    // that is not four numbers is ignored. With radius 8 the arc's centre is (8, 8): (1, 1) is 9.9
    // away and cut off, while (4, 4) is 5.7 away and kept.
    const char* keys;
    bool topLeftNear, topLeftFar, topRight, bottomRight, bottomLeft;
  } cases[] = {
      {"", true, true, true, true, true},
      {R"(,"radius":50)", false, false, false, false, false},  // limited to 20
      {R"(,"radius":8)", false, true, false, false, false},
      {R"(,"corners":[0,0,0,0],"radius":8)", false, true, false, false, false},
      {R"(,"corners":[10,0,0,0])", false, true, true, true, true},
      {R"(,"corners":[0,0,1e9,0])", true, true, true, false, true},
      {R"(,"corners":[10,0,0,"x"])", true, true, true, true, true},  // not four numbers
      {R"(,"corners":[10,0,0])", true, true, true, true, true},
      {R"(,"radius":-5)", true, true, true, true, true},
  };
  for (const auto& c : cases) {
    const Path p = outlineOf(std::string(R"({"type":"rectangle","x":0,"y":0,"width":100,"height":40)") +
                             c.keys + "}");
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(inside(p, 1, 1), c.topLeftNear);
    EXPECT_EQ(inside(p, 4, 4), c.topLeftFar);
    EXPECT_EQ(inside(p, 99, 1), c.topRight);
    EXPECT_EQ(inside(p, 99, 39), c.bottomRight);
    EXPECT_EQ(inside(p, 1, 39), c.bottomLeft);
    // The centre must stay inside even when a radius as large as 1e9 is asked for.
    EXPECT_TRUE(inside(p, 50, 20));
  }
}

TEST(Outline, pathDataIsScaledFromItsOwnCoordinateSpace) {
  const Path p = outlineOf(
      R"({"type":"path","x":0,"y":0,"width":100,"height":50,"path":"M0 0 L10 10","pathWidth":10,"pathHeight":10})");
  ASSERT_EQ(p.elements().size(), 2u);
  // The factors are 100 / 10 across and 50 / 10 down, which takes (10, 10) to (100, 50).
  EXPECT_EQ(p.elements()[1].points[0], (Point{100, 50}));

  const Path unscaled = outlineOf(
      R"({"type":"path","x":0,"y":0,"width":100,"height":50,"path":"M0 0 L10 10","pathWidth":0})");
  // A path width of 0 cannot be divided by, so the data is used unscaled.
  EXPECT_EQ(unscaled.elements()[1].points[0], (Point{10, 10}));

  // A path that stops before any move-to is empty but present.
  EXPECT_TRUE(outlineOf(R"({"type":"path","x":0,"y":0,"width":1,"height":1,"path":"L10 10"})").empty());

  // No path, an empty path and one with an unreadable character each give no outline at all.
  for (const char* missing :
       {R"({"type":"path","x":0,"y":0,"width":1,"height":1})",
        R"({"type":"path","x":0,"y":0,"width":1,"height":1,"path":""})",
        R"({"type":"path","x":0,"y":0,"width":1,"height":1,"path":"M0 0 # L1 1"})"}) {
    EXPECT_FALSE(IxaRenderer::outline(*node(missing)).has_value()) << missing;
  }
}

TEST(Outline, linesEllipsesAndOtherTypes) {
  for (const char* type : {"line", "arrow"}) {
    const Path p = outlineOf(std::string(R"({"type":")") + type + R"(","x":5,"y":5,"width":30,"height":20})");
    // The end point (30, 20) is the layer's width and height. Its position (5, 5) is left out.
    ASSERT_EQ(p.elements().size(), 2u) << type;
    EXPECT_EQ(p.elements()[0].points[0], (Point{0, 0}));
    EXPECT_EQ(p.elements()[1].points[0], (Point{30, 20}));
  }
  const Path ellipse = outlineOf(R"({"type":"ellipse","x":0,"y":0,"width":100,"height":50})");
  EXPECT_TRUE(inside(ellipse, 50, 25));
  EXPECT_TRUE(inside(ellipse, 2, 25));
  // Measured from the centre in half axes, (3, 3) gives (47/50)² + (22/25)² = 1.66, which is more
  // than 1 and so outside.
  EXPECT_FALSE(inside(ellipse, 3, 3));
  const Path frame = outlineOf(R"({"type":"frame","x":0,"y":0,"width":100,"height":50})");
  EXPECT_TRUE(inside(frame, 1, 1));
  EXPECT_FALSE(inside(frame, 101, 1));
}

}  // namespace
}  // namespace zorla
