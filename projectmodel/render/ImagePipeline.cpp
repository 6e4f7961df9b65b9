/*
 * Shrinks and colour-converts images row by row, then turns them upright into a Cairo surface.
 * RowPipeline maps each source row and column to a target one, adds premultiplied samples into a
 * single row of sums, and averages that row into the target image when the next target row begins.
 * This relies on rows arriving from top to bottom, and on `finish` to write out the last row. An
 * IccTransform, if the image has a usable profile, converts each row before it is summed. Buffers
 * that are already complete can go directly to orientedSurface.
 */
#include "projectmodel/render/ImagePipeline.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "projectmodel/render/ImageDecoder.h"

namespace zorla::imagepipeline {

namespace {

// Profiles come from the image file; anything larger is not a profile worth reading.
constexpr std::size_t kMaxProfileBytes = 4 * 1024 * 1024;

// Discards lcms2's messages; `make` detects failure by null results instead.
void quietLcms(cmsContext, cmsUInt32Number, const char*) {}

Error failure(ImageDecoder::ErrorCode code) { return Error::own(ImageDecoder::errorDomain, code); }

}  // namespace

// Owns an lcms2 context and a transform from an RGB profile to sRGB. `make` either returns a
// complete object or null, so `apply` can use the transform without checking it.
class IccTransform {
 public:
  static std::unique_ptr<IccTransform> make(std::span<const std::uint8_t> icc) {
    if (icc.empty() || icc.size() > kMaxProfileBytes) return nullptr;
    // Held by unique_ptr from the start, so each early return below frees the context through the
    // destructor.
    auto t = std::unique_ptr<IccTransform>(new IccTransform());
    t->context_ = cmsCreateContext(nullptr, nullptr);
    if (t->context_ == nullptr) return nullptr;
    cmsSetLogErrorHandlerTHR(t->context_, quietLcms);
    cmsHPROFILE in = cmsOpenProfileFromMemTHR(t->context_, icc.data(),
                                              static_cast<cmsUInt32Number>(icc.size()));
    if (in == nullptr) return nullptr;
    // The transform reads pixels as RGBA, so a CMYK or grey profile cannot be used with it.
    if (cmsGetColorSpace(in) != cmsSigRgbData) {
      cmsCloseProfile(in);
      return nullptr;
    }
    cmsHPROFILE srgb = cmsCreate_sRGBProfileTHR(t->context_);
    if (srgb != nullptr) {
      // Without cmsFLAGS_COPY_ALPHA lcms2 would leave the output's alpha bytes unwritten.
      t->transform_ = cmsCreateTransformTHR(t->context_, in, TYPE_RGBA_8, srgb, TYPE_RGBA_8,
                                            INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA);
      cmsCloseProfile(srgb);
    }
    // The finished transform no longer needs either profile.
    cmsCloseProfile(in);
    if (t->transform_ == nullptr) return nullptr;
    return t;
  }

  ~IccTransform() {
    // The transform was created in the context, so it goes first.
    if (transform_ != nullptr) cmsDeleteTransform(transform_);
    if (context_ != nullptr) cmsDeleteContext(context_);
  }

  void apply(const std::uint8_t* in, std::uint8_t* out, int pixels) {
    cmsDoTransform(transform_, in, out, static_cast<cmsUInt32Number>(pixels));
  }

 private:
  IccTransform() = default;
  cmsContext context_ = nullptr;
  cmsHTRANSFORM transform_ = nullptr;
};

// A maxEdge of 0 or less means no limit. 4000 × 3000 at 1000 gives 1000 × 750; 5000 × 1 at 100
// would round to a height of 0 and is raised to 1.
Size fitted(Size source, int maxEdge) {
  const int w = std::max(source.width, 1);
  const int h = std::max(source.height, 1);
  const int longer = std::max(w, h);
  if (maxEdge <= 0 || longer <= maxEdge) return {w, h};
  const double s = static_cast<double>(maxEdge) / longer;
  return {std::clamp(static_cast<int>(std::lround(w * s)), 1, maxEdge),
          std::clamp(static_cast<int>(std::lround(h * s)), 1, maxEdge)};
}

// Clamping the target to the source means the pipeline only shrinks, so every target column
// receives at least one source column.
RowPipeline::RowPipeline(Size source, Size target)
    : source_(source),
      target_{std::clamp(target.width, 1, std::max(source.width, 1)),
              std::clamp(target.height, 1, std::max(source.height, 1))} {
  const auto sw = static_cast<std::size_t>(std::max(source_.width, 1));
  const auto tw = static_cast<std::size_t>(target_.width);
  column_.resize(sw);
  perColumn_.assign(tw, 0);
  for (std::size_t x = 0; x < sw; ++x) {
    // Spreads source columns evenly: 5 onto 2 gives 0, 0, 0, 1, 1, with perColumn_ 3 and 2.
    column_[x] = static_cast<std::uint32_t>(x * tw / sw);
    ++perColumn_[column_[x]];
  }
  sums_.assign(tw * 4, 0);
  pixels_.assign(tw * static_cast<std::size_t>(target_.height), 0);
}

RowPipeline::~RowPipeline() = default;

// Affects only rows pushed afterwards, so call it before the first pushRow. An empty span leaves
// the rows unconverted.
void RowPipeline::setProfile(std::span<const std::uint8_t> icc) {
  icc_ = IccTransform::make(icc);
  if (icc_) converted_.resize(static_cast<std::size_t>(source_.width) * 4);
}

void RowPipeline::pushRow(const std::uint8_t* rgba) {
  // Also keeps a source height of 0 from reaching the division below.
  if (rowsIn_ >= source_.height) return;
  const int row = static_cast<int>(static_cast<std::int64_t>(rowsIn_) * target_.height /
                                   source_.height);
  // The first row of a new target row writes out the previous one, since sums_ holds just one.
  if (row != currentTargetRow_) {
    emitRow();
    currentTargetRow_ = row;
  }
  const std::uint8_t* px = rgba;
  if (icc_) {
    icc_->apply(rgba, converted_.data(), source_.width);
    px = converted_.data();
  }
  for (int x = 0; x < source_.width; ++x, px += 4) {
    const std::uint32_t a = px[3];
    std::uint64_t* s = &sums_[std::size_t{column_[static_cast<std::size_t>(x)]} * 4];
    // Premultiply before averaging, so transparent pixels lend no colour.
    s[0] += (px[0] * a + 127) / 255;
    // Each product is rounded: 200 at alpha 128 adds 100. It never exceeds `a`, so the averaged
    // colours stay within the averaged alpha, as premultiplied pixels require.
    s[1] += (px[1] * a + 127) / 255;
    s[2] += (px[2] * a + 127) / 255;
    s[3] += a;
  }
  ++rowsInCurrent_;
  ++rowsIn_;
}

void RowPipeline::emitRow() {
  if (rowsInCurrent_ == 0) return;
  const auto tw = static_cast<std::size_t>(target_.width);
  std::uint32_t* out = &pixels_[static_cast<std::size_t>(currentTargetRow_) * tw];
  for (std::size_t x = 0; x < tw; ++x) {
    // Counts the rows actually received, so a target row cut short by missing input is averaged
    // over what arrived. Three columns by two rows give 6 samples.
    const std::uint64_t n = std::uint64_t{perColumn_[x]} * static_cast<std::uint64_t>(rowsInCurrent_);
    const std::uint64_t* s = &sums_[x * 4];
    if (n == 0) continue;
    const auto avg = [&](int i) { return static_cast<std::uint32_t>((s[i] + n / 2) / n); };
    out[x] = avg(3) << 24 | avg(0) << 16 | avg(1) << 8 | avg(2);
  }
  // Reset for the next target row; the zero count also makes a repeated emitRow do nothing.
  std::fill(sums_.begin(), sums_.end(), 0);
  rowsInCurrent_ = 0;
}

Result<CairoSurface> RowPipeline::finish(int orientation) {
  // pushRow writes a target row only when the next one starts, so the last is still pending here.
  emitRow();
  return orientedSurface(pixels_, target_, orientation);
}

// Walks the displayed pixels and looks up where each is stored. `pixels` must hold width × height
// entries; an orientation outside 1 to 8 counts as 1.
Result<CairoSurface> orientedSurface(const std::vector<std::uint32_t>& pixels, Size size,
                                     int orientation) {
  if (orientation < 1 || orientation > 8) orientation = 1;
  const int w = size.width, h = size.height;
  const bool swap = orientation >= 5;
  const int ow = swap ? h : w, oh = swap ? w : h;
  CairoSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, ow, oh));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return failure(ImageDecoder::outOfMemory);
  }
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int dy = 0; dy < oh; ++dy) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(dy) * stride);
    for (int dx = 0; dx < ow; ++dx) {
      // Where the displayed pixel (dx, dy) is stored in the source.
      int sx = dx, sy = dy;
      // For a 3 × 2 source with orientation 6 the result is 2 × 3, and its top left pixel (0, 0)
      // comes from sx 0, sy 1, the stored bottom left: a clockwise quarter turn.
      switch (orientation) {
        case 2: sx = w - 1 - dx; break;
        case 3: sx = w - 1 - dx; sy = h - 1 - dy; break;
        case 4: sy = h - 1 - dy; break;
        case 5: sx = dy; sy = dx; break;
        case 6: sx = dy; sy = h - 1 - dx; break;
        case 7: sx = w - 1 - dy; sy = h - 1 - dx; break;
        case 8: sx = w - 1 - dy; sy = dx; break;
        default: break;
      }
      row[dx] = pixels[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) +
                       static_cast<std::size_t>(sx)];
    }
  }
  // Cairo has to be told that the pixels were changed behind its back.
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

}  // namespace zorla::imagepipeline
