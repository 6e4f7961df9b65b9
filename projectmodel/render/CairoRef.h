/*
 * Maps each C library type to its release call through one overloaded deleter, which the
 * unique_ptr aliases share. The deleter has no state, and unique_ptr skips it for a null pointer.
 * For reference-counted types, the release gives up one reference rather than necessarily
 * destroying the object.
 */
#pragma once
// Owning handles for Cairo and Pango objects, so every exit path releases them.
#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace zorla {

struct CairoDeleter {
  void operator()(cairo_t* p) const noexcept { cairo_destroy(p); }
  void operator()(cairo_surface_t* p) const noexcept { cairo_surface_destroy(p); }
  void operator()(cairo_pattern_t* p) const noexcept { cairo_pattern_destroy(p); }
  void operator()(cairo_font_options_t* p) const noexcept { cairo_font_options_destroy(p); }
  void operator()(PangoFontDescription* p) const noexcept { pango_font_description_free(p); }
  void operator()(PangoAttrList* p) const noexcept { pango_attr_list_unref(p); }
};

using CairoContext = std::unique_ptr<cairo_t, CairoDeleter>;
using CairoSurface = std::unique_ptr<cairo_surface_t, CairoDeleter>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoDeleter>;
using CairoFontOptions = std::unique_ptr<cairo_font_options_t, CairoDeleter>;
using PangoFontDescriptionRef = std::unique_ptr<PangoFontDescription, CairoDeleter>;
using PangoAttrListRef = std::unique_ptr<PangoAttrList, CairoDeleter>;

// Any GObject (PangoContext, PangoLayout, PangoFontMap) we hold a reference to.
struct GObjectDeleter {
  // Drops one reference, so wrap only a reference the caller owns; wrapping a borrowed pointer
  // would release somebody else's.
  void operator()(gpointer p) const noexcept { g_object_unref(p); }
};
template <typename T>
using GObjectRef = std::unique_ptr<T, GObjectDeleter>;

}  // namespace zorla
