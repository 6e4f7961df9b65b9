#pragma once
// Cairo fails silently: one bad matrix, a NaN or an error pattern puts the
// context into a sticky error state, after which every later operation is a
// no-op and a document comes out blank. Everything the renderer hands to Cairo
// that could do that goes through these checks first; what fails them is
// simply not drawn.
#include <cairo.h>

#include "projectmodel/Geometry.h"
#include "projectmodel/IxaColor.h"

namespace zorla::cairoguard {

// Saves the graphics state for the lifetime of the object.
class SavedState {
 public:
  explicit SavedState(cairo_t* cr) : cr_(cr) { cairo_save(cr_); }
  ~SavedState() { cairo_restore(cr_); }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;

 private:
  cairo_t* cr_;
};

cairo_matrix_t toCairo(const Affine& t);

// True when the matrix and its inverse are finite and it does not collapse the plane.
bool isUsable(const cairo_matrix_t& m);

// Applies `t` on top of the current transformation when both `t` and the
// resulting transformation are usable; otherwise leaves the context untouched
// and returns false.
bool transform(cairo_t* cr, const cairo_matrix_t& t);
inline bool transform(cairo_t* cr, const Affine& t) { return transform(cr, toCairo(t)); }
bool translate(cairo_t* cr, double tx, double ty);
bool scale(cairo_t* cr, double sx, double sy);

// Sets a solid source with the alpha multiplied by `alpha`; components are
// clamped to 0…1. False (context untouched) when a component is not finite.
bool setSource(cairo_t* cr, const Color& colour, double alpha = 1);

// Sets the pattern as the source when it is healthy; false otherwise.
bool setSource(cairo_t* cr, cairo_pattern_t* pattern);

// Replaces the current path with `path`. False (and an empty current path)
// when a coordinate is not finite.
bool setPath(cairo_t* cr, const Path& path);

// Clamps to 0…1; NaN counts as 0.
double unitClamp(double v);

}  // namespace zorla::cairoguard
