/*
 * These tests render whole scenes with IxaRenderer::draw and check pixels to see how layers are
 * placed and combined: fitting to the target, background, opacity, clipping, nesting depth,
 * rotation and unusable input. The local draw helper fits a scene to a full canvas and checks
 * Cairo's status afterwards. Tests that need an offset target, or several draws on one context,
 * create the renderer themselves. Since scenes are scaled to their bounds, many of them include an
 * unpainted layer the size of the canvas, which keeps the scale at 1 and lets pixel positions be
 * read as layer coordinates.
 */
#include "projectmodel/render/IxaRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RenderTestSupport.h"

namespace zorla {
namespace {

using rendertest::near;
using rendertest::pixel;
using rendertest::Rgba;

// Without a clear colour the canvas stays transparent wherever nothing is drawn, so an alpha of 0
// means untouched.
rendertest::Canvas draw(const std::string& nodes, int w, int h, std::optional<Color> clear = {},
                        std::optional<std::string> background = {}) {
  auto c = rendertest::canvas(w, h);
  IxaRenderer renderer(c.cr.get());
  renderer.draw(rendertest::scene(nodes, std::move(background)), Rect(0, 0, w, h), clear);
  EXPECT_EQ(cairo_status(c.cr.get()), CAIRO_STATUS_SUCCESS);
  return c;
}

// Red on the left and blue on the right, with two stops at 0.5 for a hard edge, so a pixel shows
// which way a layer has been turned or mirrored.
const std::string halves =
    R"("paints":[{"type":"linear","stops":[{"position":0,"color":"#f00"},{"position":0.5,"color":"#f00"},)"
    R"({"position":0.5,"color":"#00f"},{"position":1,"color":"#00f"}]}])";

TEST(Renderer, sceneWithoutBoundsShowsOnlyTheClearColour) {
  auto cleared = draw("[]", 20, 20, Color{0, 1, 0, 1});
  EXPECT_TRUE(near(pixel(cleared.get(), 10, 10), rendertest::green, 0));
  // A hidden layer adds nothing to the bounds. The scene then has no area, and its blue background
  // is not painted either.
  auto hidden = draw(R"([{"type":"rectangle","x":0,"y":0,"width":5,"height":5,"fill":"#f00","visible":false}])",
                     20, 20, Color{0, 1, 0, 1}, "#00f");
  EXPECT_TRUE(near(pixel(hidden.get(), 2, 2), rendertest::green, 0));
  auto nothing = draw("[]", 20, 20);
  EXPECT_EQ(pixel(nothing.get(), 10, 10).a, 0);
}

TEST(Renderer, fitsTheSceneCentredWithItsTopEdgeAtTheTopOfTheFittedArea) {
  // Bounds (100, 100, 200, 100) into 400 by 400: scale 2, centred
  // vertically, so the content spans y 100 … 300.
  auto c = draw(R"([{"type":"rectangle","x":100,"y":100,"width":200,"height":100,)" + halves + "}]", 400, 400);
  // The probes at rows 97 and 103 sit just outside and just inside the top edge at 100, and rows
  // 296 and 303 do the same for the bottom edge at 300.
  EXPECT_EQ(pixel(c.get(), 200, 97).a, 0);
  EXPECT_TRUE(near(pixel(c.get(), 100, 103), rendertest::red, 0));
  EXPECT_TRUE(near(pixel(c.get(), 300, 296), rendertest::blue, 0));
  EXPECT_EQ(pixel(c.get(), 200, 303).a, 0);
  EXPECT_TRUE(near(pixel(c.get(), 1, 200), rendertest::red, 0));
  EXPECT_TRUE(near(pixel(c.get(), 398, 200), rendertest::blue, 0));

  // Into an offset target: scale 1, at the target's corner, and clipped to it.
  auto offset = rendertest::canvas(300, 200);
  IxaRenderer renderer(offset.cr.get());
  renderer.draw(rendertest::scene(R"([{"type":"rectangle","x":0,"y":0,"width":200,"height":100,"fill":"#f00"}])"),
                Rect(50, 40, 200, 100), Color{0, 0, 1, 1});
  EXPECT_TRUE(near(pixel(offset.get(), 52, 42), rendertest::red, 0));
  EXPECT_TRUE(near(pixel(offset.get(), 248, 138), rendertest::red, 0));
  // The target covers x 50 to 250 and y 40 to 140. These two points lie just beyond its corners
  // and show that even the blue clear colour stays within it.
  EXPECT_EQ(pixel(offset.get(), 48, 42).a, 0);
  EXPECT_EQ(pixel(offset.get(), 252, 142).a, 0);
}

TEST(Renderer, backgroundFillsTheSceneBoundsOnly) {
  // The group paints nothing but gives the scene its 50 by 50 bounds. Centred in 100 by 50 they
  // cover x 25 to 75, so x = 10 is outside the background.
  auto c = draw(R"([{"type":"group","x":0,"y":0,"width":50,"height":50}])", 100, 50, std::nullopt, "#00f");
  EXPECT_EQ(pixel(c.get(), 10, 25).a, 0);
  EXPECT_TRUE(near(pixel(c.get(), 50, 25), rendertest::blue, 0));
  // A colour name is not understood here, and the background is left out.
  auto unparsable = draw(R"([{"type":"group","x":0,"y":0,"width":50,"height":50}])", 50, 50, std::nullopt, "blue");
  EXPECT_EQ(pixel(unparsable.get(), 25, 25).a, 0);
}

TEST(Renderer, opacityHidesOrDimsWholeSubtrees) {
  // The children overlap from x 40 to 60, so the probe at 50 reads both and the one at 10 reads
  // only the first.
  const std::string children =
      R"({"id":"a","parentId":"g","type":"rectangle","x":0,"y":0,"width":60,"height":20,"fill":"#f00"},)"
      R"({"id":"b","parentId":"g","type":"rectangle","x":40,"y":0,"width":60,"height":20,"fill":"#f00"}])";
  const auto group = [&](const std::string& opacity) {
    return draw(R"([{"id":"g","type":"group","x":0,"y":0,"width":100,"height":20)" + opacity + "}," + children,
                100, 20);
  };
  auto zero = group(R"(,"opacity":0)");
  EXPECT_EQ(pixel(zero.get(), 10, 10).a, 0);

  // The two overlapping children are composited together, then dimmed once.
  auto half = group(R"(,"opacity":0.5)");
  EXPECT_TRUE(near(pixel(half.get(), 10, 10), {255, 0, 0, 128}, 1));
  // Dimming each child separately would give 0.5 + 0.5 × 0.5 = 0.75 here, an alpha of about 191
  // instead of 128.
  EXPECT_TRUE(near(pixel(half.get(), 50, 10), {255, 0, 0, 128}, 1));

  // A value above 1 or one that is not a number counts as fully opaque.
  for (const char* ignored : {R"(,"opacity":1.5)", R"(,"opacity":"0.5")", R"(,"opacity":1e9)"}) {
    auto full = group(ignored);
    EXPECT_TRUE(near(pixel(full.get(), 50, 10), rendertest::red, 0)) << ignored;
  }
}

TEST(Renderer, translucentLeavesKeepEverythingTheyDraw) {
  // A triangle's apex at (100, 50) with a 20-point mitred stroke reaches
  // about 20 points above the outline; a translucent leaf must keep that tip.
  const std::string frame = R"([{"type":"group","x":0,"y":0,"width":200,"height":200},)";
  const std::string triangle =
      R"({"type":"polygon","pointCount":3,"x":50,"y":50,"width":100,"height":100,"stroke":"#f00","strokeWidth":20)";
  auto opaque = draw(frame + triangle + "}]", 200, 200);
  // The tip must be shown to reach row 36, 14 points above the apex, before the translucent check
  // at the same spot can mean anything.
  ASSERT_TRUE(near(pixel(opaque.get(), 100, 36), rendertest::red, 0));
  auto translucent = draw(frame + triangle + R"(,"opacity":0.5}])", 200, 200);
  EXPECT_TRUE(near(pixel(translucent.get(), 100, 36), {255, 0, 0, 128}, 1));

  // U+2588 is a solid block, so a pixel inside the glyph gives the plain text colour without edge
  // smoothing.
  auto text = draw(frame + R"({"type":"text","x":0,"y":0,"width":200,"height":200,"text":"\u2588","fontSize":100,)"
                           R"("fontFamily":"DejaVu Sans","fill":"#00f","opacity":0.5}])",
                   200, 200);
  EXPECT_TRUE(near(pixel(text.get(), 20, 60), {0, 0, 255, 128}, 1));
}

TEST(Renderer, deeplyNestedOpacityStillMultiplies) {
  // Twenty translucent levels, more than get offscreen groups of their own.
  std::string nodes = R"([{"id":"n0","type":"group","x":0,"y":0,"width":10,"height":10,"opacity":0.9})";
  for (int i = 1; i < 20; ++i) {
    nodes += R"(,{"id":"n)" + std::to_string(i) + R"(","parentId":"n)" + std::to_string(i - 1) +
             R"(","type":"group","x":0,"y":0,"width":10,"height":10,"opacity":0.9})";
  }
  nodes += R"(,{"parentId":"n19","type":"rectangle","x":0,"y":0,"width":10,"height":10,"fill":"#f00"}])";
  auto c = draw(nodes, 10, 10);
  // 0.9 to the power 20 is about 0.122, which gives an alpha near 31. The rounding of many steps
  // is covered by the tolerance of 2.
  EXPECT_NEAR(pixel(c.get(), 5, 5).a, std::lround(255 * std::pow(0.9, 20)), 2);
}

TEST(Renderer, drawsDepthsUpTo127Only) {
  // Node k of a chain sits at x = k; the chain starts with a group at depth 0.
  std::string nodes = R"([{"id":"n0","type":"group","x":0,"y":0,"width":140,"height":4})";
  // Each node is the child of the one before, so its column on the canvas equals its depth. The
  // root's width of 140 keeps one unit to one pixel.
  for (int k = 1; k < 135; ++k) {
    nodes += R"(,{"id":"n)" + std::to_string(k) + R"(","parentId":"n)" + std::to_string(k - 1) +
             R"(","type":"rectangle","x":)" + std::to_string(k) + R"(,"y":0,"width":1,"height":4,"fill":"#f00"})";
  }
  nodes += "]";
  auto c = draw(nodes, 140, 4);
  EXPECT_TRUE(near(pixel(c.get(), 1, 2), rendertest::red, 0));
  EXPECT_TRUE(near(pixel(c.get(), 127, 2), rendertest::red, 0));
  // Column 127 is drawn and column 128 is not, which pins the limit exactly.
  EXPECT_EQ(pixel(c.get(), 128, 2).a, 0);
}

TEST(Renderer, clipAppliesToChildrenOfNonGroupLayers) {
  // The red child covers the whole canvas, so whatever is missing was removed by the parent's
  // clip. The last rectangle has no fill and only holds the scene at 100 by 100.
  const auto withClip = [&](const std::string& parent) {
    return draw("[" + parent +
                    R"(,{"parentId":"p","type":"rectangle","x":0,"y":0,"width":100,"height":100,"fill":"#f00"},)"
                    R"({"type":"rectangle","x":0,"y":0,"width":100,"height":100}])",
                100, 100);
  };
  auto rect = withClip(R"({"id":"p","type":"rectangle","x":25,"y":25,"width":50,"height":50,"clip":true})");
  EXPECT_TRUE(near(pixel(rect.get(), 50, 50), rendertest::red, 0));
  EXPECT_EQ(pixel(rect.get(), 10, 10).a, 0);

  // A group ignores clip. The child shows at (10, 10) although the group starts at (25, 25), which
  // also shows that a child's position is measured on the page and not from its parent.
  auto group = withClip(R"({"id":"p","type":"group","x":25,"y":25,"width":50,"height":50,"clip":true})");
  EXPECT_TRUE(near(pixel(group.get(), 10, 10), rendertest::red, 0));

  // Only the JSON value true turns clipping on. A string does not.
  auto notTrue = withClip(R"({"id":"p","type":"rectangle","x":25,"y":25,"width":50,"height":50,"clip":"yes"})");
  EXPECT_TRUE(near(pixel(notTrue.get(), 10, 10), rendertest::red, 0));

  auto ellipse = withClip(R"({"id":"p","type":"ellipse","x":0,"y":0,"width":100,"height":100,"clip":true})");
  // (3, 3) lies within the ellipse's rectangle but outside its curve, so the clip follows the
  // outline.
  EXPECT_EQ(pixel(ellipse.get(), 3, 3).a, 0);
  EXPECT_TRUE(near(pixel(ellipse.get(), 50, 50), rendertest::red, 0));

  // A path layer without a usable outline clips to its rectangle.
  auto path = withClip(R"({"id":"p","type":"path","path":"M0 0 #","x":25,"y":25,"width":50,"height":50,"clip":true})");
  EXPECT_TRUE(near(pixel(path.get(), 30, 30), rendertest::red, 0));
  EXPECT_EQ(pixel(path.get(), 10, 10).a, 0);
}

TEST(Renderer, rotationAndMirroringTurnAboutTheCentre) {
  // A 100 by 50 layer, red on its left half, turned 90 degrees clockwise,
  // stands 50 by 100 with red on top.
  auto turned = draw(R"([{"type":"rectangle","x":0,"y":0,"width":100,"height":50,"rotation":90,)" + halves + "}]",
                     50, 100);
  // Turned about its centre (50, 25), the layer covers x 25 to 75 and y -25 to 75. The scene
  // bounds follow the turned shape, so it is moved to fill the 50 by 100 canvas at scale 1.
  EXPECT_TRUE(near(pixel(turned.get(), 25, 10), rendertest::red, 0));
  EXPECT_TRUE(near(pixel(turned.get(), 25, 90), rendertest::blue, 0));

  auto mirrored = draw(R"([{"type":"rectangle","x":0,"y":0,"width":100,"height":50,"flipX":true,)" + halves + "}]",
                       100, 50);
  // The halves change sides while the layer keeps its place, because the mirror line runs through
  // its centre.
  EXPECT_TRUE(near(pixel(mirrored.get(), 10, 25), rendertest::blue, 0));
  EXPECT_TRUE(near(pixel(mirrored.get(), 90, 25), rendertest::red, 0));

  // A child turns with its parent: the parent's half-turn carries the
  // child from the left half of the page to the right.
  auto child = draw(
      R"([{"id":"p","type":"group","x":0,"y":0,"width":100,"height":100,"rotation":180},)"
      R"({"parentId":"p","type":"rectangle","x":0,"y":0,"width":50,"height":100,"fill":"#f00"}])",
      100, 100);
  // A half-turn about (50, 50) takes x 0 to 50 onto 50 to 100.
  EXPECT_EQ(pixel(child.get(), 25, 50).a, 0);
  EXPECT_TRUE(near(pixel(child.get(), 75, 50), rendertest::red, 0));
}

TEST(Renderer, textGroupAndSliceLayersGetNoPaint) {
  for (const char* type : {"text", "group", "slice"}) {
    auto c = draw(std::string(R"([{"type":")") + type +
                      R"(","x":0,"y":0,"width":10,"height":10,"fill":"#f00","stroke":"#f00","strokeWidth":4}])",
                  10, 10);
    EXPECT_EQ(pixel(c.get(), 5, 5).a, 0) << type;
    // A 4-point stroke would cover the first two columns, so this edge pixel checks the stroke
    // while the centre checks the fill.
    EXPECT_EQ(pixel(c.get(), 0, 5).a, 0) << type;
  }
}

TEST(Renderer, sceneThatCannotBePlacedLeavesTheContextUsable) {
  auto c = rendertest::canvas(20, 20);
  IxaRenderer renderer(c.cr.get());
  // A denormal height makes the fitting scale infinite.
  renderer.draw(rendertest::scene(R"([{"type":"rectangle","x":0,"y":0,"width":10,"height":1e-320,"fill":"#00f"}])"),
                Rect(0, 0, 20, 20), Color{0, 1, 0, 1});
  // The clear colour is painted although the layer cannot be shown. The status matters because a
  // Cairo error would stay and block the next draw on this context.
  EXPECT_EQ(cairo_status(c.cr.get()), CAIRO_STATUS_SUCCESS);
  EXPECT_TRUE(near(pixel(c.get(), 10, 10), rendertest::green, 0));

  renderer.draw(rendertest::scene(R"([{"type":"rectangle","x":0,"y":0,"width":10,"height":10,"fill":"#f00"}])"),
                Rect(0, 0, 20, 20), std::nullopt);
  EXPECT_EQ(cairo_status(c.cr.get()), CAIRO_STATUS_SUCCESS);
  // Nothing was cleared this time, so the red has to cover the green of the first draw.
  EXPECT_TRUE(near(pixel(c.get(), 10, 10), rendertest::red, 0));

  // A target that is not a finite rectangle draws nothing at all.
  auto untouched = rendertest::canvas(20, 20);
  IxaRenderer onUntouched(untouched.cr.get());
  // The targets have an origin that is not a number, an infinite width and a width of zero. The
  // green clear colour must not appear for them either.
  for (const Rect& target : {Rect(NAN, 0, 20, 20), Rect(0, 0, INFINITY, 20), Rect(0, 0, 0, 20)}) {
    onUntouched.draw(rendertest::scene(R"([{"type":"rectangle","x":0,"y":0,"width":10,"height":10,"fill":"#f00"}])"),
                     target, Color{0, 1, 0, 1});
  }
  EXPECT_EQ(cairo_status(untouched.cr.get()), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(pixel(untouched.get(), 10, 10).a, 0);

  // An already broken context stays broken without crashing anything.
  auto broken = rendertest::canvas(20, 20);
  // A restore without a matching save puts the context into an error state that cannot be undone,
  // and the next line confirms it.
  cairo_restore(broken.cr.get());
  ASSERT_NE(cairo_status(broken.cr.get()), CAIRO_STATUS_SUCCESS);
  IxaRenderer onBroken(broken.cr.get());
  onBroken.draw(rendertest::scene(R"([{"type":"text","x":0,"y":0,"width":10,"height":10,"text":"A"}])"),
                Rect(0, 0, 20, 20), Color{0, 1, 0, 1});
  EXPECT_EQ(pixel(broken.get(), 10, 10).a, 0);
}

}  // namespace
}  // namespace zorla
