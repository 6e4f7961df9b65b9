#pragma once
// How a text layer's words are broken into lines, by the rule the editor page
// uses for every output it draws: a line holds as many characters (UTF-16
// units, as the page counts them) as fit the layer's width at an estimated
// glyph width, words break only at spaces, and "auto-width" text is not
// wrapped. The previews draw the same lines as the canvas this way, whatever
// the fonts measure.
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/IxaNode.h"

namespace zorla::textlines {

inline constexpr double glyphWidth = 0.56;
inline constexpr double minFontSize = 1;
inline constexpr double maxFontSize = 2048;
inline constexpr std::size_t maxScalars = 20000;

// The lines of `text` wrapped to `width`; a width of 0 or less wraps nothing.
std::vector<std::string> wrap(std::string_view text, double fontSize, double width);

// The layer's font size: "fontSize" clamped, 16 without one.
double fontSize(const IxaNode& node);
// The distance between baselines: "lineHeightPx" when positive, else the
// font size times "lineHeight" (1.2 without one).
double lineHeight(const IxaNode& node, double fontSize);
// The width the layer's words wrap at, 0 for none.
double wrapWidth(const IxaNode& node);
// The layer's text, cleaned and cut to maxScalars, broken into its lines;
// empty when the layer has no text.
std::vector<std::string> lines(const IxaNode& node);
// The height the layer's lines take, which may be more than its own: the
// text is drawn whole, never cut at the layer's box.
double drawnHeight(const IxaNode& node);

}  // namespace zorla::textlines
