#pragma once
// The shared back end of the image decoders: rows of straight-alpha RGBA8
// pixels go in, in order, one at a time; each row is converted from the
// image's ICC profile to sRGB when it has one, premultiplied and averaged
// into a box-filtered, smaller image, so a large source never needs more
// than one row of its own in memory here.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "projectmodel/Result.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla::imagepipeline {

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// The size that fits `maxEdge` on the longer side, keeping the aspect ratio;
// never larger than the source and never smaller than 1 by 1.
Size fitted(Size source, int maxEdge);

class IccTransform;

class RowPipeline {
 public:
  RowPipeline(Size source, Size target);
  ~RowPipeline();
  RowPipeline(const RowPipeline&) = delete;
  RowPipeline& operator=(const RowPipeline&) = delete;

  // Converts from this RGB profile to sRGB. Profiles that cannot be read, or
  // that are not RGB profiles, are ignored.
  void setProfile(std::span<const std::uint8_t> icc);

  // `rgba` holds source.width pixels. Rows beyond source.height are ignored.
  void pushRow(const std::uint8_t* rgba);
  int rowsPushed() const { return rowsIn_; }

  // The surface, rotated or mirrored by the EXIF orientation (1 to 8). Rows
  // never pushed stay transparent.
  Result<CairoSurface> finish(int orientation);

 private:
  void emitRow();

  Size source_;
  Size target_;
  std::unique_ptr<IccTransform> icc_;
  std::vector<std::uint8_t> converted_;
  std::vector<std::uint32_t> column_;   // source x -> target x
  std::vector<std::uint32_t> perColumn_;  // source pixels per target column
  std::vector<std::uint64_t> sums_;     // 4 per target pixel of the current row
  std::vector<std::uint32_t> pixels_;   // the target image, ARGB32 premultiplied
  int rowsIn_ = 0;
  int currentTargetRow_ = 0;
  int rowsInCurrent_ = 0;
};

// Reorients an ARGB32 pixel buffer by the EXIF orientation; for 5 to 8 the
// width and height swap.
Result<CairoSurface> orientedSurface(const std::vector<std::uint32_t>& pixels, Size size,
                                     int orientation);

}  // namespace zorla::imagepipeline
