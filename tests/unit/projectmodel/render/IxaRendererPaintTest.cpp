/*
 * These tests draw one layer at a time on a small canvas and read pixels back to see how fills,
 * strokes, gradients and images are painted. Much of the work is in the fallbacks: which key wins
 * when several are given, and whether a malformed entry is skipped, replaced or makes the paint
 * disappear. drawLayer joins the keys under test to a fixed layer and renders it through the
 * normal scene path. The image budget test calls fillImage directly instead, since the count it
 * checks belongs to one renderer.
 */
#include <gtest/gtest.h>

#include <string>

#include "ImageFixtures.h"
#include "RenderTestSupport.h"
#include "projectmodel/Base64.h"
#include "projectmodel/render/IxaRenderer.h"

namespace zorla {
namespace {

using rendertest::near;
using rendertest::pixel;
using rendertest::Rgba;

// Draws one layer that covers the whole canvas, so layer and canvas
// coordinates coincide.
rendertest::Canvas drawLayer(const std::string& keys, int w = 100, int h = 100,
                             const std::string& type = "rectangle") {
  auto c = rendertest::canvas(w, h);
  // The keys are appended straight after the height, so a non-empty string has to begin with a
  // comma.
  const std::string json = R"([{"type":")" + type + R"(","x":0,"y":0,"width":)" + std::to_string(w) +
                           R"(,"height":)" + std::to_string(h) + keys + "}]";
  IxaRenderer renderer(c.cr.get());
  renderer.draw(rendertest::scene(json), Rect(0, 0, w, h), std::nullopt);
  // Cairo keeps the first error on the context, so one check after drawing covers each call made
  // before it.
  EXPECT_EQ(cairo_status(c.cr.get()), CAIRO_STATUS_SUCCESS);
  return c;
}

std::string pngUrl(int w, int h, const imagefixtures::Pixels& p) {
  return "data:image/png;base64," + Base64::encode(imagefixtures::png(w, h, p));
}

TEST(Paint, solidFillsAndTheirFallbacks) {
  // An empty paint list, or one holding something that is not an object, falls back to fill. A
  // list whose paints are hidden does not, and leaves the layer blank. An unknown type is drawn as
  // a solid colour, but a shader draws nothing. A paint without a colour takes that of its first
  // stop and ignores the stop's opacity. Half-opaque blue over red gives (127, 0, 128). A channel
  // of 300 is limited to 255, while nan and colour names are not accepted.
  const struct {
    const char* keys;
    Rgba expected;
  } cases[] = {
      {R"(,"fill":"#00f")", rendertest::blue},
      {R"(,"paints":[],"fill":"#00f")", rendertest::blue},
      {R"(,"paints":[{"visible":false,"color":"#f00"}],"fill":"#00f")", rendertest::transparent},
      {R"(,"paints":[{"color":"#f00"}],"fill":"#00f")", rendertest::red},
      {R"(,"paints":[{"color":"#f00"},5],"fill":"#00f")", rendertest::blue},
      {R"(,"paints":[{"visible":"no","color":"#f00"}])", rendertest::red},
      {R"(,"paints":[{"stops":[{"position":0,"color":"#0f0","opacity":0}]}])", rendertest::green},
      {R"(,"paints":[{"type":"shader","color":"#f00"}])", rendertest::transparent},
      {R"(,"paints":[{"type":"mystery","color":"#f00"}])", rendertest::red},
      {R"(,"paints":[{"type":7,"color":"#f00"}])", rendertest::red},
      {R"(,"paints":[{"color":"#f00","opacity":0.5}])", {255, 0, 0, 128}},
      {R"(,"paints":[{"color":"#f00"},{"color":"#00f","opacity":0.5}])", {127, 0, 128, 255}},
      {R"(,"paints":[{"color":"#f00","opacity":5}])", rendertest::red},
      {R"x(,"fill":"rgb(300, 0, 0)")x", rendertest::red},
      {R"x(,"fill":"rgb(nan, 0, 0)")x", rendertest::transparent},
      {R"(,"fill":"red")", rendertest::transparent},
  };
  for (const auto& c : cases) {
    auto canvas = drawLayer(c.keys);
    EXPECT_TRUE(near(pixel(canvas.get(), 50, 50), c.expected)) << c.keys;
  }
}

TEST(Paint, lineIsNeverFilledButIsStroked) {
  // The line runs from corner to corner, so (50, 50) is on its stroke. (80, 20) is about 42 points
  // away and would show red only if the layer were filled.
  auto c = drawLayer(R"(,"fill":"#f00","stroke":"#00f","strokeWidth":4)", 100, 100, "line");
  EXPECT_TRUE(near(pixel(c.get(), 50, 50), rendertest::blue));
  EXPECT_TRUE(near(pixel(c.get(), 80, 20), rendertest::transparent));
}

TEST(Paint, strokeListTakesPrecedenceOverStrokeKey) {
  // A list with entries replaces the stroke key even when it draws nothing, as with width 0, while
  // an empty list lets the key through. An entry without a paint is passed over and the next one
  // still drawn. The single key needs a positive strokeWidth, so leaving the width out gives no
  // stroke.
  const struct {
    const char* keys;
    Rgba edge;
  } cases[] = {
      {R"(,"strokes":[{"paint":{"color":"#0f0"},"width":8}],"stroke":"#00f","strokeWidth":8)", rendertest::green},
      {R"(,"strokes":[],"stroke":"#00f","strokeWidth":8)", rendertest::blue},
      {R"(,"strokes":[{"paint":{"color":"#0f0"},"width":0}],"stroke":"#00f","strokeWidth":8)", rendertest::transparent},
      {R"(,"strokes":[{"visible":false,"paint":{"color":"#0f0"},"width":8}])", rendertest::transparent},
      {R"(,"strokes":[{},{"paint":{"color":"#0f0"},"width":8}])", rendertest::green},
      {R"(,"strokes":[{"paint":"#0f0","width":8}])", rendertest::transparent},
      {R"(,"strokes":[{"paint":{"color":"#0f0","opacity":0.5},"width":8}])", {0, 255, 0, 128}},
      {R"(,"stroke":"#00f")", rendertest::transparent},
      {R"(,"stroke":"#00f","strokeWidth":-2)", rendertest::transparent},
  };
  for (const auto& c : cases) {
    auto canvas = drawLayer(c.keys);
    // Strokes are centred on the outline: half of an 8-point stroke lies inside.
    EXPECT_TRUE(near(pixel(canvas.get(), 2, 50), c.edge)) << c.keys;
    // The stroke reaches only 4 points inwards, so colour at the centre would mean that the layer
    // had been filled.
    EXPECT_EQ(pixel(canvas.get(), 50, 50).a, 0) << c.keys;
  }
}

TEST(Paint, fillRuleSelectsEvenOdd) {
  // Both squares run in the same direction, so the centre has winding number 2. The non-zero rule
  // fills it, while even-odd leaves a hole. (10, 10) is inside the outer square only and is filled
  // either way.
  const std::string ring =
      R"(,"path":"M0 0 L100 0 L100 100 L0 100 Z M25 25 L75 25 L75 75 L25 75 Z","fill":"#f00")";
  auto nonZero = drawLayer(ring, 100, 100, "path");
  EXPECT_TRUE(near(pixel(nonZero.get(), 50, 50), rendertest::red));
  auto evenOdd = drawLayer(ring + R"(,"fillRule":"evenodd")", 100, 100, "path");
  EXPECT_TRUE(near(pixel(evenOdd.get(), 50, 50), rendertest::transparent));
  EXPECT_TRUE(near(pixel(evenOdd.get(), 10, 10), rendertest::red));
}

TEST(Paint, linearGradientRunsByAngle) {
  const std::string stops = R"("stops":[{"position":0,"color":"#f00"},{"position":1,"color":"#00f"}])";
  auto across = drawLayer(R"(,"paints":[{"type":"linear",)" + stops + "}]");
  // Pixel centres lie 1.5 points from the ends, where the blend is already off by 1.5% of 255,
  // about 4. The tolerance of 8 allows for that.
  EXPECT_TRUE(near(pixel(across.get(), 1, 50), rendertest::red, 8));
  EXPECT_TRUE(near(pixel(across.get(), 98, 50), rendertest::blue, 8));
  // Equal colours at the top and bottom of one column show that the gradient has no vertical part.
  EXPECT_TRUE(near(pixel(across.get(), 50, 2), pixel(across.get(), 50, 97), 2));

  // Angles turn clockwise on screen, so 90 runs from top to bottom.
  auto down = drawLayer(R"(,"paints":[{"type":"linear","angle":90,)" + stops + "}]");
  EXPECT_TRUE(near(pixel(down.get(), 50, 1), rendertest::red, 8));
  EXPECT_TRUE(near(pixel(down.get(), 50, 98), rendertest::blue, 8));
  EXPECT_TRUE(near(pixel(down.get(), 2, 50), pixel(down.get(), 97, 50), 2));
}

TEST(Paint, gradientStopsAreSortedStablyAndNeedTwo) {
  // A at 0.8, B at 0.2, C at 0.2 must draw as B, C, A: green up to 20%, then
  // blue turning into red.
  auto sorted = drawLayer(
      R"(,"paints":[{"type":"linear","stops":[{"position":0.8,"color":"#f00"},{"position":0.2,"color":"#0f0"},{"position":0.2,"color":"#00f"}]}])");
  // Left of the first stop its colour continues, so green here depends on B staying ahead of C.
  // Swapping the two equal positions would make it blue.
  EXPECT_TRUE(near(pixel(sorted.get(), 5, 50), rendertest::green));
  // At 22.5% the blend from blue at 20% to red at 80% is only 2.5 / 60 done, leaving blue near
  // 244.
  EXPECT_GT(pixel(sorted.get(), 22, 50).b, 200);
  EXPECT_TRUE(near(pixel(sorted.get(), 95, 50), rendertest::red));

  // A bad stop is not simply left out. The last case still has two good stops, yet the whole paint
  // is dropped because of the third entry.
  for (const char* keys : {
           R"(,"paints":[{"type":"linear","stops":[{"position":0,"color":"#f00"}]}])",
           R"(,"paints":[{"type":"linear","stops":[{"position":0,"color":"#f00"},{"color":"#00f"}]}])",
           R"(,"paints":[{"type":"linear","stops":[{"position":0,"color":"#f00"},{"position":1,"color":"nope"}]}])",
           R"(,"paints":[{"type":"radial","stops":[{"position":0,"color":"#f00"},{"position":1,"color":"#00f"},3]}])",
       }) {
    auto none = drawLayer(keys);
    EXPECT_EQ(pixel(none.get(), 50, 50).a, 0) << keys;
  }

  // Stop opacity and paint opacity multiply.
  auto faded = drawLayer(
      R"(,"paints":[{"type":"linear","opacity":0.5,"stops":[{"position":0,"color":"#f00","opacity":0.5},{"position":1,"color":"#f00","opacity":0.5}]}])");
  // 0.5 × 0.5 × 255 is about 64.
  EXPECT_TRUE(near(pixel(faded.get(), 50, 50), {255, 0, 0, 64}, 2));
}

TEST(Paint, radialGradientCentreAndRadius) {
  const std::string stops = R"("stops":[{"position":0,"color":"#f00"},{"position":1,"color":"#00f"}])";
  // 200 by 100 without keys: centre (100, 50), radius 100.
  auto c = drawLayer(R"(,"paints":[{"type":"radial",)" + stops + "}]", 200, 100);
  EXPECT_TRUE(near(pixel(c.get(), 100, 50), rendertest::red, 6));
  // 50 points from the centre is half the radius of 100, so red and blue are mixed equally.
  const Rgba half = pixel(c.get(), 150, 50);
  EXPECT_NEAR(half.r, 128, 8);
  EXPECT_NEAR(half.b, 128, 8);
  // The corner is about 112 points from the centre, beyond the radius, where the last stop's
  // colour continues.
  EXPECT_TRUE(near(pixel(c.get(), 0, 0), rendertest::blue, 2));  // past the radius

  auto corner = drawLayer(R"(,"paints":[{"type":"radial","cx":0,"cy":0,"radius":1,)" + stops + "}]", 200, 100);
  EXPECT_TRUE(near(pixel(corner.get(), 1, 1), rendertest::red, 8));
  // The centre is given in fractions of the box and here is its top-left corner. A radius of 1
  // spans 200 points, so x = 100 is half way.
  EXPECT_NEAR(pixel(corner.get(), 100, 0).b, 128, 8);

  auto negative = drawLayer(R"(,"paints":[{"type":"radial","radius":-1,)" + stops + "}]");
  EXPECT_EQ(pixel(negative.get(), 50, 50).a, 0);
}

TEST(Paint, imagesCoverTheBoxCentredAndCroppedByTheOutline) {
  // 20 by 20: red on top, blue below. In a 100 by 50 box it scales by 5 and
  // is centred, so the box shows the lower half of the red and the upper
  // half of the blue.
  const std::string url =
      pngUrl(20, 20, imagefixtures::generate(20, 20, [](int, int y) { return y < 10 ? 0xff0000ffu : 0x0000ffffu; }));
  auto c = drawLayer(R"(,"paints":[{"type":"image","image":")" + url + R"("}])", 100, 50);
  // The scaled image is 100 high and starts 25 above the box. Row 5 therefore shows image row (5 +
  // 25) / 5 = 6, which is red, and row 45 shows row 14, which is blue.
  EXPECT_TRUE(near(pixel(c.get(), 50, 5), rendertest::red, 6));
  EXPECT_TRUE(near(pixel(c.get(), 50, 45), rendertest::blue, 6));

  auto ellipse = drawLayer(R"(,"paints":[{"type":"image","image":")" + url + R"("}])", 100, 50, "ellipse");
  // The image is cut to the ellipse, so this corner of the box stays clear.
  EXPECT_EQ(pixel(ellipse.get(), 1, 1).a, 0);
  EXPECT_TRUE(near(pixel(ellipse.get(), 50, 5), rendertest::red, 6));

  auto faded = drawLayer(R"(,"paints":[{"type":"image","opacity":0.5,"image":")" + url + R"("}])", 100, 50);
  EXPECT_NEAR(pixel(faded.get(), 50, 5).a, 128, 2);

  // The layer's own image goes over its fills.
  auto over = drawLayer(R"(,"fill":"#0f0","image":")" + url + R"(")", 100, 50);
  EXPECT_TRUE(near(pixel(over.get(), 50, 5), rendertest::red, 6));

  // A line encloses no area, so its own image has nowhere to show.
  auto line = drawLayer(R"(,"image":")" + url + R"(")", 100, 50, "line");
  EXPECT_EQ(pixel(line.get(), 50, 5).a, 0);
}

TEST(Paint, imageBudgetCountsDecodeAttemptsOnly) {
  auto c = rendertest::canvas(10, 10);
  // The count is kept by the renderer, so the whole test has to use this one object.
  IxaRenderer renderer(c.cr.get());
  const auto n = rendertest::node(R"({"type":"rectangle","x":0,"y":0,"width":10,"height":10})");
  Path box;
  box.addRect(n->bounds());

  // In turn: characters outside base64, no base64 marker, an SVG type and a URL that holds no
  // data. Each is turned away before decoding and costs nothing.
  renderer.fillImage("data:image/png;base64,@@@@", *n, box);
  renderer.fillImage("data:image/png,QUJD", *n, box);
  renderer.fillImage("data:image/svg+xml;base64,PHN2Zz4=", *n, box);
  renderer.fillImage("https://example.com/a.png", *n, box);
  EXPECT_EQ(renderer.images(), 0);

  renderer.fillImage("data:image/png;base64,QUJD", *n, box);  // decodes, but is no image
  // The failed attempt is counted although nothing was drawn.
  EXPECT_EQ(renderer.images(), 1);
  EXPECT_EQ(pixel(c.get(), 5, 5).a, 0);

  // One attempt is already spent, so the loop below makes 47 more to reach 48. It ends only
  // because each call with a decodable image raises the count.
  const std::string url = pngUrl(1, 1, {0x00ff00ff});
  while (renderer.images() < IxaRenderer::imageBudget) renderer.fillImage(url, *n, box);
  EXPECT_TRUE(near(pixel(c.get(), 5, 5), rendertest::green, 2));

  // The 49th is not drawn.
  cairo_set_operator(c.cr.get(), CAIRO_OPERATOR_CLEAR);
  // Wiping the green left by earlier images makes a wrongly drawn one visible. The operator is
  // part of the context's state, so it is set back to OVER before the next image.
  cairo_paint(c.cr.get());
  cairo_set_operator(c.cr.get(), CAIRO_OPERATOR_OVER);
  renderer.fillImage(url, *n, box);
  EXPECT_EQ(renderer.images(), IxaRenderer::imageBudget);
  EXPECT_EQ(pixel(c.get(), 5, 5).a, 0);
}

}  // namespace
}  // namespace zorla
