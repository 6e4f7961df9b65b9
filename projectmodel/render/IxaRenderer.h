#pragma once
// Draws scenes into a Cairo context: the scene's bounds fitted into a target
// rectangle, the page background, then every node tree depth-first with its
// transform, opacity and clip; text through Pango, everything else through the
// paint stage (fills, gradients, images, strokes). Coordinates grow downwards
// in the scene and in Cairo alike.
//
// Each operation saves the graphics state before it changes it and restores
// it before it returns. A renderer serves one drawing on one thread; its image
// counter is shared by every page drawn with it.
#include <cairo.h>
#include <pango/pango.h>

#include <cstddef>
#include <optional>
#include <string_view>

#include "projectmodel/Geometry.h"
#include "projectmodel/IxaColor.h"
#include "projectmodel/IxaNode.h"
#include "projectmodel/IxaScene.h"
#include "projectmodel/Json.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla {

enum class FillRule { nonZero, evenOdd };
class TextLayout;

class IxaRenderer {
 public:
  // Largest width or height of a decoded image, in pixels.
  static constexpr int imageEdge = 1600;
  // Images one renderer decodes at most.
  static constexpr int imageBudget = 48;
  // Nested opacity groups beyond this depth are not given their own offscreen
  // surface; their opacity multiplies into what they draw instead, which keeps
  // a deep chain of translucent layers from taking a surface per level.
  static constexpr int groupLimit = 16;
  // Text whose glyphs would be larger than this many device pixels is drawn
  // as filled outlines instead of glyphs; on vector targets (PDF) glyphs stay
  // glyphs up to the larger size.
  static constexpr double maxRasterGlyphSize = 1024;
  static constexpr double maxVectorGlyphSize = 8192;

  // The context is borrowed and must outlive the renderer.
  explicit IxaRenderer(cairo_t* context);
  ~IxaRenderer();
  IxaRenderer(const IxaRenderer&) = delete;
  IxaRenderer& operator=(const IxaRenderer&) = delete;

  cairo_t* context() const { return context_; }
  int images() const { return images_; }

  // Fills the target with the clear colour (when given), then draws the scene
  // fitted, centred and clipped into the target (context coordinates).
  void draw(const IxaScene& scene, const Rect& target, std::optional<Color> clearColor);
  // One node and its subtree; depth 0 for a top-level node.
  void draw(const IxaNode& node, const IxaNode* parent, std::size_t depth);
  // The text of a text layer, in the node's local coordinates.
  void text(const IxaNode& node);

  // The paint stage, in the node's local coordinates.
  void paint(const IxaNode& node);
  void fill(const json::Object& paint, const IxaNode& node, const Path& outline, FillRule rule);
  // `alpha` multiplies the image's own alpha (an image paint's opacity).
  void fillImage(std::string_view image, const IxaNode& node, const Path& outline, double alpha = 1);
  // The node's shape in its local coordinates; nothing for a "path" layer
  // without usable path data.
  static std::optional<Path> outline(const IxaNode& node);

 private:
  void fillColour(const Path& outline, FillRule rule, const Color& colour);
  void fillGradient(const json::Object& paint, const IxaNode& node, const Path& outline,
                    FillRule rule, double opacity, bool radial);
  void stroke(const Path& outline, const Color& colour, double width);
  void drawText(const TextLayout& laid);
  // Boxes, in the node's local coordinates, that hold everything a leaf node
  // can draw; nothing when it draws nothing.
  static std::optional<Rect> textExtent(const TextLayout& laid);
  static std::optional<Rect> paintExtent(const IxaNode& node);

  cairo_t* context_;
  int images_ = 0;
  // Opacity of enclosing groups past groupLimit, applied to every colour and image.
  double alpha_ = 1;
  int groups_ = 0;
  GObjectRef<PangoContext> pango_;
};

}  // namespace zorla
