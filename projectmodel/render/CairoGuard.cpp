/*
 * Checks matrices, colours, patterns and paths before they reach a cairo context. An error in a
 * cairo context is permanent and makes later drawing do nothing, so bad input is refused with
 * false while the context can still be used. translate() and scale() go through transform(), which
 * checks both the new matrix and its product with the current one.
 */
#include "projectmodel/render/CairoGuard.h"

#include <algorithm>
#include <cmath>

namespace zorla::cairoguard {

cairo_matrix_t toCairo(const Affine& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  return m;
}

bool isUsable(const cairo_matrix_t& m) {
  const double parts[] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  for (double v : parts) {
    if (!std::isfinite(v)) return false;
  }
  // A zero determinant means the matrix flattens the plane, as a scale of 0 does, and has no
  // inverse.
  const double det = m.xx * m.yy - m.xy * m.yx;
  if (!std::isfinite(det) || det == 0) return false;
  // Cairo inverts every matrix it is given; a tiny determinant gives an
  // infinite inverse without raising an error, so check the inverse too.
  cairo_matrix_t inverse = m;
  if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
  const double inv[] = {inverse.xx, inverse.yx, inverse.xy, inverse.yy, inverse.x0, inverse.y0};
  for (double v : inv) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

bool transform(cairo_t* cr, const cairo_matrix_t& t) {
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || !isUsable(t)) return false;
  cairo_matrix_t current;
  cairo_get_matrix(cr, &current);
  cairo_matrix_t combined;
  // Cairo applies the first operand first, so this is the matrix cairo_transform() would produce.
  // Two usable matrices can still overflow when combined: scaling by 1e200 twice gives infinity.
  cairo_matrix_multiply(&combined, &t, &current);
  if (!isUsable(combined)) return false;
  cairo_transform(cr, &t);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

bool translate(cairo_t* cr, double tx, double ty) {
  cairo_matrix_t m;
  cairo_matrix_init_translate(&m, tx, ty);
  return transform(cr, m);
}

bool scale(cairo_t* cr, double sx, double sy) {
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, sx, sy);
  return transform(cr, m);
}

double unitClamp(double v) {
  // Written as a negated comparison because every comparison with NaN is false, which sends NaN to
  // 0 here.
  if (!(v > 0)) return 0;  // also NaN
  return std::min(v, 1.0);
}

bool setSource(cairo_t* cr, const Color& colour, double alpha) {
  const double a = colour.a * alpha;
  // Infinity and NaN are refused rather than clamped; finite values outside 0 to 1, such as 1.5,
  // are clamped below.
  if (!std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b) ||
      !std::isfinite(a)) {
    return false;
  }
  cairo_set_source_rgba(cr, unitClamp(colour.r), unitClamp(colour.g), unitClamp(colour.b),
                        unitClamp(a));
  return true;
}

bool setSource(cairo_t* cr, cairo_pattern_t* pattern) {
  // Setting a pattern that is in an error state would pass its error on to the context.
  if (pattern == nullptr || cairo_pattern_status(pattern) != CAIRO_STATUS_SUCCESS) return false;
  cairo_set_source(cr, pattern);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

namespace {
bool finite(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }
}  // namespace

bool setPath(cairo_t* cr, const Path& path) {
  // Discards any path already on the context. Points are converted by the matrix in force as they
  // are added, so the caller must set its transform before this call.
  cairo_new_path(cr);
  for (const PathElement& e : path.elements()) {
    // Only the points this kind uses are checked; the others in the array are not read.
    const int used = e.kind == PathElement::Kind::cubic  ? 3
                     : e.kind == PathElement::Kind::quad ? 2
                     : e.kind == PathElement::Kind::close ? 0
                                                          : 1;
    for (int i = 0; i < used; ++i) {
      if (!finite(e.points[static_cast<std::size_t>(i)])) {
        // All points are checked before any is added, so a failure leaves an empty path and not a
        // partial one.
        cairo_new_path(cr);
        return false;
      }
    }
  }
  for (const PathElement& e : path.elements()) {
    const auto& p = e.points;
    switch (e.kind) {
      case PathElement::Kind::move:
        cairo_move_to(cr, p[0].x, p[0].y);
        break;
      case PathElement::Kind::line:
        cairo_line_to(cr, p[0].x, p[0].y);
        break;
      case PathElement::Kind::quad: {
        // Cairo has only cubic segments; raise the quadratic's degree.
        double x0 = p[0].x, y0 = p[0].y;
        // Without a current point the curve starts at its own control point, the initial value of
        // x0 and y0.
        if (cairo_has_current_point(cr)) cairo_get_current_point(cr, &x0, &y0);
        // Each cubic control point lies two thirds of the way from an end to the quadratic's
        // control point: start 0, control 3 and end 6 give 2 and 4.
        const double c1x = x0 + 2.0 / 3.0 * (p[0].x - x0);
        const double c1y = y0 + 2.0 / 3.0 * (p[0].y - y0);
        const double c2x = p[1].x + 2.0 / 3.0 * (p[0].x - p[1].x);
        const double c2y = p[1].y + 2.0 / 3.0 * (p[0].y - p[1].y);
        cairo_curve_to(cr, c1x, c1y, c2x, c2y, p[1].x, p[1].y);
        break;
      }
      case PathElement::Kind::cubic:
        cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
        break;
      case PathElement::Kind::close:
        cairo_close_path(cr);
        break;
    }
  }
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace zorla::cairoguard
