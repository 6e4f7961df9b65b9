/*
 * Measures text by loading the face with FreeType, shaping the string with HarfBuzz and adding up
 * the glyph advances. Each call opens its own library, face, font and buffer and keeps nothing
 * afterwards. The owners are declared in order of dependency, so they are released in reverse:
 * buffer, font, face, then library.
 */
#include "projectmodel/render/FontAdvance.h"

#include <ft2build.h>

#include <cmath>
#include <memory>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

namespace zorla::FontAdvance {

namespace {

struct LibraryFree {
  void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceFree {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct FontFree {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct BufferFree {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Sizes go to FreeType in 26.6 fixed point; beyond this they overflow.
constexpr double kMaxPx = 16384;
// HarfBuzz takes lengths as int.
constexpr std::size_t kMaxText = 1 << 20;

}  // namespace

std::optional<double> width(const std::filesystem::path& file, int index, double px, std::string_view text) {
  if (!std::isfinite(px) || px <= 0 || px > kMaxPx || index < 0 || text.size() > kMaxText) return std::nullopt;
  FT_Library raw = nullptr;
  if (FT_Init_FreeType(&raw) != 0) return std::nullopt;
  std::unique_ptr<FT_LibraryRec_, LibraryFree> library(raw);
  FT_Face rawFace = nullptr;
  if (FT_New_Face(library.get(), file.c_str(), index, &rawFace) != 0) return std::nullopt;
  std::unique_ptr<FT_FaceRec_, FaceFree> face(rawFace);
  // At 72 dpi one point equals one pixel, so 16 px becomes 16 * 64 = 1024 units.
  auto size = static_cast<FT_F26Dot6>(std::lround(px * 64));
  if (FT_Set_Char_Size(face.get(), size, size, 72, 72) != 0) return std::nullopt;
  std::unique_ptr<hb_font_t, FontFree> font(hb_ft_font_create_referenced(face.get()));
  // Unhinted advances, as the page's canvas measures them.
  hb_ft_font_set_load_flags(font.get(), FT_LOAD_NO_HINTING);
  std::unique_ptr<hb_buffer_t, BufferFree> buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  // Shaping needs a direction and script; these are inferred from the text, so right-to-left
  // scripts work without the caller naming them.
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(font.get(), buffer.get(), nullptr, 0);
  unsigned count = 0;
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);
  double total = 0;
  for (unsigned i = 0; i < count; ++i) total += positions[i].x_advance;
  // Advances are in the same 1/64 pixel units as the size: a sum of 1248 gives 19.5 pixels.
  return total / 64.0;
}

}  // namespace zorla::FontAdvance
