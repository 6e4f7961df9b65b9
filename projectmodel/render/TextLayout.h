#pragma once
// Text layers laid out with Pango. The family name is handed to Pango as a
// value (never parsed as a font description), sizes are absolute, hinting is
// off so the layout does not depend on the output's resolution, and every
// length is clamped before it becomes a Pango unit (a 32-bit integer).
#include <pango/pango.h>

#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/IxaColor.h"
#include "projectmodel/IxaNode.h"
#include "projectmodel/TextLines.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla {

enum class TextAlign { left, center, right, justify };
enum class VerticalAlign { top, middle, bottom };

// What a text layer asks for, read from its keys with their defaults.
struct TextStyle {
  static constexpr double minFontSize = textlines::minFontSize;
  static constexpr double maxFontSize = textlines::maxFontSize;
  static constexpr std::size_t maxScalars = textlines::maxScalars;

  std::string text;  // cleaned, at most maxScalars scalars
  double fontSize = 16;
  std::string family = "Helvetica";
  double weightTrait = 0;  // -1 … 1 scale: (fontWeight − 400) / 500 × 0.6
  bool italic = false;
  Color colour{0, 0, 0, 1};
  TextAlign align = TextAlign::left;
  double lineHeight = 16 * 1.2;
  double letterSpacing = 0;
  bool autoWidth = false;
  VerticalAlign verticalAlign = VerticalAlign::top;

  // Nothing when the layer has no text to draw ("text" missing, not a
  // string, or empty).
  static std::optional<TextStyle> of(const IxaNode& node);
};

// The text with every Unicode noncharacter (U+FDD0 … U+FDEF and the last two
// code points of each plane) replaced by U+FFFD, and anything that is not
// valid UTF-8 dropped. Cairo refuses noncharacters in the text it writes to
// PDF and its context then fails for good.
std::string drawableText(std::string_view text);

// The Pango weight closest to a weight trait, by the usual named weights.
PangoWeight pangoWeight(double weightTrait);

// Points to Pango units, clamped so the result fits comfortably in an int.
int pangoUnits(double points);

// A laid-out text layer in the layer's local coordinates (y down).
class TextLayout {
 public:
  // The widest layout width handed to Pango; layer widths beyond it are
  // clamped so Pango's 32-bit units cannot overflow. Lines break where the
  // editor page breaks them (textlines::wrap), never where Pango would; the
  // alignment is taken within the layer's width, or within the widest line
  // when that is wider (a long word) or the text is "auto-width".
  static constexpr double maxWidth = 1'000'000;

  // Nothing when the layer has no text to draw.
  static std::optional<TextLayout> make(PangoContext* context, const IxaNode& node);

  const TextStyle& style() const { return style_; }
  PangoLayout* layout() const { return layout_.get(); }
  int lineCount() const;
  // The height the text needs (Pango's logical height) and its widest line.
  double height() const { return height_; }
  double width() const;
  // Where the first line starts below the layer's top edge.
  double offset() const { return offset_; }

 private:
  TextLayout(TextStyle style, GObjectRef<PangoLayout> layout, double height, double offset)
      : style_(std::move(style)), layout_(std::move(layout)), height_(height), offset_(offset) {}

  TextStyle style_;
  GObjectRef<PangoLayout> layout_;
  double height_ = 0;
  double offset_ = 0;
};

// Font options for every Pango context the renderer makes: no hinting of
// outlines or metrics.
void applyUnhintedOptions(PangoContext* context);

}  // namespace zorla
