#pragma once

#include <filesystem>

namespace zorla {

// Whether this machine has a GPU the web engine can paint with: a DRM
// render node in `driFolder`.
bool hasRenderNode(const std::filesystem::path& driFolder = "/dev/dri");

// What chooseWebPainting() sets without a GPU: the CPU painter, and no
// compositor. On a software GL the engine's compositor spends most of every
// frame blending its layers (two thirds of two cores while the canvas zooms),
// where painting the changed area on the CPU takes a few milliseconds.
inline constexpr const char* kCpuPainting[] = {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "WEBKIT_DISABLE_COMPOSITING_MODE"};

// Without a GPU the engine's GPU painter and compositor run on a software GL
// and a frame of a large page takes several times longer than the CPU needs
// to paint it: picks CPU painting then, each variable unless the user set it.
// Call before the first web view exists (its processes inherit the
// environment).
void chooseWebPainting(const std::filesystem::path& driFolder = "/dev/dri");

// Runs chooseWebPainting() as the first member of the object that holds it.
struct WebPaintingChoice {
  WebPaintingChoice() { chooseWebPainting(); }
};

}  // namespace zorla
