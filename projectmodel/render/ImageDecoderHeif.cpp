// HEIC (and AVIF) through libheif: the primary image, with the rotation and
// mirroring the file declares already applied by libheif.
#include <memory>
#include <vector>

#include "projectmodel/render/HeifLibrary.h"
#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/ImagePipeline.h"

namespace zorla::imageformats {

namespace {

using imagepipeline::RowPipeline;
using imagepipeline::Size;

// The release functions live in the library opened at run time, so the deleter carries the table
// of function pointers. Each unique_ptr must be given this deleter explicitly, since a default one
// would hold a null table.
struct HeifDeleter {
  const HeifLibrary* heif;
  void operator()(heif_context* p) const noexcept { heif->heif_context_free(p); }
  void operator()(const heif_image_handle* p) const noexcept { heif->heif_image_handle_release(p); }
  void operator()(const heif_image* p) const noexcept { heif->heif_image_release(p); }
};

}  // namespace

Result<CairoSurface> decodeHeif(std::span<const std::uint8_t> bytes, int maxEdge) {
  const HeifLibrary* heif = heifLibrary();
  if (heif == nullptr) return failure(ImageDecoder::unsupported);
  const HeifDeleter release{heif};
  std::unique_ptr<heif_context, HeifDeleter> context(heif->heif_context_alloc(), release);
  if (!context) return failure(ImageDecoder::outOfMemory);
  heif->heif_context_set_maximum_image_size_limit(context.get(), static_cast<int>(ImageDecoder::maxDimension));
  // The context refers to the caller's bytes instead of copying them, so they must stay alive
  // until it is freed. Here the context is local and goes first.
  if (heif->heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)
          .code != heif_error_Ok) {
    return failure(ImageDecoder::corrupt);
  }
  heif_image_handle* rawHandle = nullptr;
  if (heif->heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
    return failure(ImageDecoder::corrupt);
  }
  std::unique_ptr<const heif_image_handle, HeifDeleter> handle(rawHandle, release);
  const int w = heif->heif_image_handle_get_width(handle.get());
  const int h = heif->heif_image_handle_get_height(handle.get());
  // The declared size is checked before decoding, which is where the pixel memory is needed.
  if (w <= 0 || h <= 0 ||
      !acceptableSize(static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h),
                      ImageDecoder::maxBufferedPixels)) {
    return failure(ImageDecoder::tooLarge);
  }

  std::vector<std::uint8_t> icc;
  const auto profileType = heif->heif_image_handle_get_color_profile_type(handle.get());
  // Both types carry raw ICC data. Any other kind of profile leaves icc empty, and so does a
  // failed read: a missing profile does not stop the decoding.
  if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
    icc.resize(heif->heif_image_handle_get_raw_color_profile_size(handle.get()));
    if (icc.empty() ||
        heif->heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code != heif_error_Ok) {
      icc.clear();
    }
  }

  heif_image* rawImage = nullptr;
  // Asking for interleaved RGBA makes libheif convert from the file's own colour layout, giving
  // the four bytes a pixel that the row loop relies on.
  if (heif->heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                        nullptr)
          .code != heif_error_Ok) {
    return failure(ImageDecoder::corrupt);
  }
  std::unique_ptr<const heif_image, HeifDeleter> image(rawImage, release);
  // The pipeline is sized from the decoded image rather than the handle, because these dimensions
  // describe the plane that is actually read.
  const int iw = heif->heif_image_get_width(image.get(), heif_channel_interleaved);
  const int ih = heif->heif_image_get_height(image.get(), heif_channel_interleaved);
  int stride = 0;
  const std::uint8_t* plane = heif->heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // A stride below four bytes a pixel would make a row run into the next one, and the last row
  // past the plane.
  if (plane == nullptr || iw <= 0 || ih <= 0 || stride < iw * 4) return failure(ImageDecoder::corrupt);

  const Size source{iw, ih};
  RowPipeline pipeline(source, imagepipeline::fitted(source, maxEdge));
  pipeline.setProfile(icc);
  // Rows are stepped by stride, not width, since libheif may pad them: 101 pixels take 404 bytes,
  // but the stride may be larger.
  for (int y = 0; y < ih; ++y) pipeline.pushRow(plane + static_cast<std::ptrdiff_t>(y) * stride);
  // Orientation 1 means no further turning; applying the EXIF value as well would rotate the image
  // twice.
  return pipeline.finish(1);
}

}  // namespace zorla::imageformats
