/*
 * Builds the inputs that renderer tests draw and reads back what was drawn. JSON text is turned
 * into nodes, pages or scenes, a cairo image canvas receives the drawing, and single pixels are
 * compared with expected colours within a tolerance. The builders report bad JSON as a non-fatal
 * test failure carrying the offending text, then still return a value.
 */
#pragma once
// Pixel probes and small builders shared by the renderer tests.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/IxaNode.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/IxaScene.h"
#include "projectmodel/Json.h"
#include "projectmodel/render/CairoRef.h"
#include "support/JsonText.h"

namespace zorla::rendertest {

struct Canvas {
  // Members are destroyed in reverse order, so the context goes before the surface it draws on.
  CairoSurface surface;
  CairoContext cr;
  cairo_surface_t* get() const { return surface.get(); }
};

// A transparent ARGB32 canvas.
inline Canvas canvas(int width, int height) {
  Canvas c;
  c.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  c.cr.reset(cairo_create(c.surface.get()));
  return c;
}

// Straight (unpremultiplied) 8-bit channels.
struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

inline Rgba pixel(cairo_surface_t* surface, int x, int y) {
  // Cairo may hold pending drawing, so it must be flushed before the pixel memory is read
  // directly. The coordinates are not checked against the surface size.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(data + y * stride)[x];
  Rgba c;
  c.a = static_cast<int>(p >> 24);
  if (c.a == 0) return c;
  // ARGB32 stores colour multiplied by alpha, so this divides it out and rounds to nearest. A
  // stored red of 64 at alpha 128 gives (64 * 255 + 64) / 128 = 128. Alpha 0 has returned earlier,
  // which avoids a division by zero.
  const auto un = [&](std::uint32_t v) { return static_cast<int>((v * 255 + c.a / 2) / c.a); };
  c.r = un((p >> 16) & 0xff);
  c.g = un((p >> 8) & 0xff);
  c.b = un(p & 0xff);
  return c;
}

// The tolerance is inclusive and applies to the four channels separately, not to their sum.
inline ::testing::AssertionResult near(Rgba actual, Rgba expected, int tolerance = 3) {
  if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
      std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

inline const Rgba transparent{0, 0, 0, 0};
inline const Rgba red{255, 0, 0, 255};
inline const Rgba green{0, 255, 0, 255};
inline const Rgba blue{0, 0, 255, 255};
inline const Rgba white{255, 255, 255, 255};
inline const Rgba black{0, 0, 0, 255};

using testing::object;

inline IxaNodePtr node(std::string_view text) {
  auto n = IxaNode::make(object(text));
  EXPECT_NE(n, nullptr) << text;
  return n;
}

// A page from a JSON array of layer objects.
inline IxaPage page(std::string_view nodesJson, std::optional<std::string> background = {},
                    std::string name = {}) {
  IxaPage p;
  p.name = std::move(name);
  p.background = std::move(background);
  auto v = json::parse(nodesJson);
  EXPECT_TRUE(v.ok() && v->is_array()) << nodesJson;
  if (v.ok() && v->is_array()) {
    for (const json::Value& n : v->get_array()) p.nodes.push_back(n.get_object());
  }
  return p;
}

inline IxaScene scene(std::string_view nodesJson, std::optional<std::string> background = {}) {
  // A named variable that starts at the full layer budget on every call, so scenes built here
  // don't use up one another's allowance.
  std::size_t budget = IxaScene::layerBudget;
  return IxaScene(page(nodesJson, std::move(background)), std::nullopt, budget);
}

}  // namespace zorla::rendertest
