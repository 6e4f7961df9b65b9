/*
 * Feeds bad matrices, colours, patterns and paths through the guard functions and confirms that
 * each returns false while the Cairo context can still draw. A second test makes sure that valid
 * transforms pass and that colours out of range are adjusted. Each case gets its own canvas, so
 * one failure cannot disturb the next.
 */
#include "projectmodel/render/CairoGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "RenderTestSupport.h"

namespace zorla {
namespace {

using rendertest::pixel;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each input below, handed to Cairo directly, would put the context into its
// sticky error state and blank everything drawn after it. Through the guard it
// is refused, the context stays healthy and a later fill still lands.
TEST(CairoGuard, refusesWhatWouldBreakTheContextAndKeepsItUsable) {
  // Some rows look harmless but fail on arithmetic. The matrix 1, 2, 2, 4 has determinant 1*4 -
  // 2*2 = 0, and a scale of 1e-320 is nonzero, yet its inverse of about 1e320 exceeds the range of
  // a double.
  const struct {
    const char* what;
    bool (*apply)(cairo_t*);
  } cases[] = {
      {"singular matrix", [](cairo_t* cr) { return cairoguard::transform(cr, Affine{1, 2, 2, 4, 0, 0}); }},
      {"non-finite matrix", [](cairo_t* cr) { return cairoguard::transform(cr, Affine{kNaN, 0, 0, 1, 0, 0}); }},
      {"infinite translation", [](cairo_t* cr) { return cairoguard::translate(cr, kInf, 0); }},
      {"zero scale", [](cairo_t* cr) { return cairoguard::scale(cr, 0, 0); }},
      {"scale one way only", [](cairo_t* cr) { return cairoguard::scale(cr, 1, 0); }},
      {"inverse not finite", [](cairo_t* cr) { return cairoguard::scale(cr, 1e-320, 1e-320); }},
      {"product overflows", [](cairo_t* cr) {
         // This scale is valid alone, and 1e300 is finite too, but their product of 1e400
         // overflows. The guard must therefore judge the combined matrix, not just its argument.
         cairo_scale(cr, 1e100, 1e100);
         return cairoguard::scale(cr, 1e300, 1e300);
       }},
      {"NaN colour", [](cairo_t* cr) { return cairoguard::setSource(cr, Color{kNaN, 0, 0, 1}); }},
      {"NaN alpha", [](cairo_t* cr) { return cairoguard::setSource(cr, Color{1, 0, 0, 1}, kNaN); }},
      {"errored pattern", [](cairo_t* cr) {
         CairoPattern broken(cairo_pattern_create_linear(0, 0, 1, 1));
         cairo_matrix_t singular;
         cairo_matrix_init(&singular, 1, 2, 2, 4, 0, 0);
         cairo_pattern_set_matrix(broken.get(), &singular);  // marks the pattern as failed
         return cairoguard::setSource(cr, broken.get());
       }},
      {"infinite path point", [](cairo_t* cr) {
         Path p;
         p.moveTo({0, 0});
         p.lineTo({kInf, 5});
         return cairoguard::setPath(cr, p);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto canvas = rendertest::canvas(4, 4);
    cairo_t* cr = canvas.cr.get();
    // Saving and restoring undoes the 1e100 scale that the overflow case applies itself. It would
    // not clear an error, since Cairo's error status survives a restore, so the status check below
    // keeps its meaning.
    cairo_save(cr);
    EXPECT_FALSE(c.apply(cr));
    cairo_restore(cr);
    ASSERT_EQ(cairo_status(cr), CAIRO_STATUS_SUCCESS);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    EXPECT_TRUE(rendertest::near(pixel(canvas.get(), 2, 2), rendertest::blue, 0));
  }
}

TEST(CairoGuard, acceptsOrdinaryInputAndClampsColours) {
  auto canvas = rendertest::canvas(4, 4);
  cairo_t* cr = canvas.cr.get();
  // A negative factor only mirrors the axis and stays invertible, so it must be accepted; the
  // quarter turn on the next line has determinant 0*0 - 1*(-1) = 1.
  EXPECT_TRUE(cairoguard::scale(cr, 2, -2));
  EXPECT_TRUE(cairoguard::transform(cr, Affine{0, 1, -1, 0, 1, 1}));
  cairo_identity_matrix(cr);
  // Out-of-range components are clamped, not refused.
  EXPECT_TRUE(cairoguard::setSource(cr, Color{2, -1, 0, 3}));
  cairo_paint(cr);
  EXPECT_TRUE(rendertest::near(pixel(canvas.get(), 1, 1), rendertest::red, 0));
  // NaN has no nearest bound, so it is fixed at 0, while the infinities go to the end they lie
  // beyond.
  EXPECT_EQ(cairoguard::unitClamp(kNaN), 0);
  EXPECT_EQ(cairoguard::unitClamp(-kInf), 0);
  EXPECT_EQ(cairoguard::unitClamp(kInf), 1);
}

}  // namespace
}  // namespace zorla
