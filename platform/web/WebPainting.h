#pragma once

#include <filesystem>

namespace zorla {

// Whether this machine has a GPU the web engine can paint with: a DRM
// render node in `driFolder`.
bool hasRenderNode(const std::filesystem::path& driFolder = "/dev/dri");

// Without a GPU the engine's GPU painter runs on a software GL and a frame of
// a large page takes several times longer than its CPU painter needs: picks
// the CPU painter then, unless the user chose. Call before the first web view
// exists (its processes inherit the environment).
void chooseWebPainting(const std::filesystem::path& driFolder = "/dev/dri");

// Runs chooseWebPainting() as the first member of the object that holds it.
struct WebPaintingChoice {
  WebPaintingChoice() { chooseWebPainting(); }
};

}  // namespace zorla
