/*
 * Turns an RGB space into an in-memory lcms2 profile and uses it in two ways: as the source of a
 * transform to sRGB, and as the reference an embedded profile's tags are compared with. Both entry
 * points create their own Context before any profile, so the profiles close before the context
 * they belong to is deleted. A failure on the way comes back as none or false.
 */
#include "main/selftest/SmokeColor.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <lcms2.h>

namespace zorla {

namespace {

constexpr double kTagTolerance = 0.002;
// lcms2 numbers ICC's parametric function 3 as 4.
constexpr int kLcmsSrgbStyleCurve = 4;

void quiet(cmsContext, cmsUInt32Number, const char*) {}

// The handle has to be tested before use, as both entry points do: lcms2 takes a null context as
// its global one, which lacks the handler set here.
struct Context {
  cmsContext handle = cmsCreateContext(nullptr, nullptr);
  Context() {
    if (handle) cmsSetLogErrorHandlerTHR(handle, quiet);
  }
  ~Context() {
    if (handle) cmsDeleteContext(handle);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
};

struct ProfileCloser {
  void operator()(void* p) const { cmsCloseProfile(p); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFree {
  void operator()(cmsToneCurve* c) const { cmsFreeToneCurve(c); }
};

Profile built(cmsContext context, const SmokeRgbSpace& space) {
  cmsCIExyY white{space.white[0], space.white[1], 1.0};
  cmsCIExyYTRIPLE primaries{{space.primaries[0][0], space.primaries[0][1], 1.0},
                            {space.primaries[1][0], space.primaries[1][1], 1.0},
                            {space.primaries[2][0], space.primaries[2][1], 1.0}};
  // One curve serves all three channels. It can be freed on return because lcms2 duplicates it
  // into the profile's tags.
  std::unique_ptr<cmsToneCurve, CurveFree> curve(
      cmsBuildParametricToneCurve(context, kLcmsSrgbStyleCurve, space.curve.data()));
  if (!curve) return nullptr;
  cmsToneCurve* curves[3] = {curve.get(), curve.get(), curve.get()};
  return Profile(cmsCreateRGBProfileTHR(context, &white, &primaries, curves));
}

bool near(const cmsCIEXYZ* a, const cmsCIEXYZ* b) {
  return a && b && std::abs(a->X - b->X) <= kTagTolerance && std::abs(a->Y - b->Y) <= kTagTolerance &&
         std::abs(a->Z - b->Z) <= kTagTolerance;
}

bool curveMatches(const cmsToneCurve* curve, const SmokeRgbSpace& space) {
  // A sampled curve reports type 0, so it fails here even when its shape is the same.
  if (!curve || cmsGetToneCurveParametricType(curve) != kLcmsSrgbStyleCurve) return false;
  const cmsFloat64Number* params = cmsGetToneCurveParams(curve);
  if (!params) return false;
  for (std::size_t i = 0; i < space.curve.size(); ++i) {
    if (std::abs(params[i] - space.curve[i]) > kTagTolerance) return false;
  }
  return true;
}

}  // namespace

std::optional<std::array<int, 3>> smokeOnSrgbDisplay(const SmokeRgbSpace& space, std::array<double, 3> color) {
  Context context;
  if (!context.handle) return std::nullopt;
  Profile source = built(context.handle, space);
  Profile srgb(cmsCreate_sRGBProfileTHR(context.handle));
  if (!source || !srgb) return std::nullopt;
  cmsHTRANSFORM transform = cmsCreateTransformTHR(context.handle, source.get(), TYPE_RGB_DBL, srgb.get(),
                                                  TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
  if (!transform) return std::nullopt;
  std::array<double, 3> out{};
  cmsDoTransform(transform, color.data(), out.data(), 1);
  cmsDeleteTransform(transform);
  std::array<int, 3> result{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Double transforms are unbounded: out-of-gamut values clip here.
    if (!std::isfinite(out[i])) return std::nullopt;
    // A component of 0.5 gives 127.5 and so 128; 1.2 is clamped to 1 and gives 255, -0.1 gives 0.
    result[i] = static_cast<int>(std::round(std::clamp(out[i], 0.0, 1.0) * 255.0));
  }
  return result;
}

bool smokeProfileDescribes(const SmokeRgbSpace& space, std::span<const std::uint8_t> icc) {
  // The size limit also keeps the cast to 32 bits below lossless.
  if (icc.empty() || icc.size() > kSmokeProfileMaxBytes) return false;
  Context context;
  if (!context.handle) return false;
  Profile read(cmsOpenProfileFromMemTHR(context.handle, icc.data(), static_cast<cmsUInt32Number>(icc.size())));
  Profile expected = built(context.handle, space);
  if (!read || !expected || cmsGetColorSpace(read.get()) != cmsSigRgbData) return false;
  // Colorant tags hold XYZ adapted to D50, not the chromaticities in `space`, so the reference
  // values come from a profile lcms2 built. A tag missing on either side counts as a mismatch.
  for (auto tag : {cmsSigMediaWhitePointTag, cmsSigRedColorantTag, cmsSigGreenColorantTag, cmsSigBlueColorantTag}) {
    if (!near(static_cast<const cmsCIEXYZ*>(cmsReadTag(read.get(), tag)),
              static_cast<const cmsCIEXYZ*>(cmsReadTag(expected.get(), tag)))) {
      return false;
    }
  }
  for (auto tag : {cmsSigRedTRCTag, cmsSigGreenTRCTag, cmsSigBlueTRCTag}) {
    if (!curveMatches(static_cast<const cmsToneCurve*>(cmsReadTag(read.get(), tag)), space)) return false;
  }
  return true;
}

}  // namespace zorla
