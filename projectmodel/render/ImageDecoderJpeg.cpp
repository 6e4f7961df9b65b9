// JPEG through libjpeg-turbo. Large images are decoded at 1/2, 1/4 or 1/8 of
// their size by the codec itself when that still covers the target size.
// Errors longjmp back into runJpeg (JpegGuard.h).
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "projectmodel/render/Exif.h"
#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/ImagePipeline.h"
#include "projectmodel/render/JpegGuard.h"

namespace zorla::imageformats {

namespace {

using imagepipeline::RowPipeline;
using imagepipeline::Size;

// State shared between decodeJpeg and runJpeg. decodeJpeg owns it, so the buffers and the pipeline
// survive a longjmp out of libjpeg and are still destroyed normally.
struct JpegJob {
  std::span<const std::uint8_t> data;
  int maxEdge = 0;
  std::optional<RowPipeline> pipeline;
  std::vector<std::uint8_t> row;
  std::vector<std::uint8_t> rgba;
  int orientation = 1;
  bool tooLarge = false;
};

// Turns ink into light and multiplies each colour by black, with 127 added to round to nearest.
// Inverted input with c = 255 and k = 128 gives (32640 + 127) / 255 = 128.
void cmykToRgba(const std::uint8_t* in, std::uint8_t* out, int pixels, bool inverted) {
  for (int i = 0; i < pixels; ++i, in += 4, out += 4) {
    // Adobe writes CMYK inverted (0 = full ink); others write it plainly.
    const unsigned c = inverted ? in[0] : 255u - in[0];
    const unsigned m = inverted ? in[1] : 255u - in[1];
    const unsigned y = inverted ? in[2] : 255u - in[2];
    const unsigned k = inverted ? in[3] : 255u - in[3];
    out[0] = static_cast<std::uint8_t>((c * k + 127) / 255);
    out[1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    out[2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    out[3] = 255;
  }
}

void runJpeg(jpeg_decompress_struct& cinfo, jpegguard::Guard& guard, JpegJob& job) {
  // A libjpeg error lands here and returns, leaving the rows pushed so far in the job for
  // decodeJpeg to use.
  if (setjmp(guard.jump)) return;

  jpeg_create_decompress(&cinfo);
  jpegguard::watch(cinfo, guard);
  jpeg_mem_src(&cinfo, job.data.data(), static_cast<unsigned long>(job.data.size()));
  // Markers are kept only if requested before the header is read: APP1 holds EXIF and APP2 the ICC
  // profile.
  jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xffff);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xffff);
  jpeg_read_header(&cinfo, TRUE);

  // A progressive file needs its coefficients for the whole image in memory, so it gets the lower
  // limit.
  const std::uint64_t limit = cinfo.progressive_mode ? ImageDecoder::maxBufferedPixels
                                                     : ImageDecoder::maxStreamedPixels;
  if (!acceptableSize(cinfo.image_width, cinfo.image_height, limit)) {
    job.tooLarge = true;
    return;
  }

  // libjpeg can turn YCCK into CMYK but neither into RGB, so the last step is left to cmykToRgba.
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;

  const Size full{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
  const Size want = imagepipeline::fitted(full, job.maxEdge);
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  // Tries the strongest reduction first, rounding sizes up. For 4000 by 3000 with a target of 1000
  // by 750, 1/8 gives 500 by 375 and is too small, while 1/4 gives exactly 1000 by 750 and is
  // taken.
  for (unsigned d : {8u, 4u, 2u}) {
    const auto w = (cinfo.image_width + d - 1) / d;
    const auto h = (cinfo.image_height + d - 1) / d;
    if (w >= static_cast<unsigned>(want.width) && h >= static_cast<unsigned>(want.height)) {
      cinfo.scale_denom = d;
      break;
    }
  }
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4) return;

  const Size source{static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)};
  job.pipeline.emplace(source, imagepipeline::fitted(source, job.maxEdge));
  JOCTET* icc = nullptr;
  unsigned int iccLength = 0;
  // A CMYK file's profile describes ink values, not the RGBA rows pushed here, so it is not used.
  if (!cmyk && jpeg_read_icc_profile(&cinfo, &icc, &iccLength)) {
    job.pipeline->setProfile({icc, iccLength});
  }
  std::free(icc);
  for (jpeg_saved_marker_ptr m = cinfo.marker_list; m != nullptr; m = m->next) {
    // APP1 also carries other metadata such as XMP, so the prefix decides.
    if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
      job.orientation = exif::orientation({m->data, m->data_length});
      break;
    }
  }

  const std::size_t rowBytes = std::size_t{cinfo.output_width} * 4;
  job.row.resize(rowBytes);
  if (cmyk) job.rgba.resize(rowBytes);
  const bool inverted = cinfo.saw_Adobe_marker != 0;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {job.row.data()};
    // libjpeg advances output_scanline itself; without this exit a call that delivers no row would
    // repeat forever.
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    if (cmyk) {
      cmykToRgba(job.row.data(), job.rgba.data(), static_cast<int>(cinfo.output_width), inverted);
      job.pipeline->pushRow(job.rgba.data());
    } else {
      job.pipeline->pushRow(job.row.data());
    }
  }
}

}  // namespace

Result<CairoSurface> decodeJpeg(std::span<const std::uint8_t> bytes, int maxEdge) {
  JpegJob job;
  job.data = bytes;
  job.maxEdge = maxEdge;
  jpeg_decompress_struct cinfo{};
  jpegguard::Guard guard{};
  jpegguard::prepare(cinfo, guard);
  runJpeg(cinfo, guard, job);
  // Reached after success and after a jump alike. Because cinfo starts zeroed, this also works
  // when the error came before the decompressor was set up.
  jpeg_destroy_decompress(&cinfo);
  if (job.tooLarge) return failure(ImageDecoder::tooLarge);
  // No pipeline means failure before decoding began, and no rows means nothing to show; one row is
  // enough for a partial picture.
  if (!job.pipeline || job.pipeline->rowsPushed() == 0) return failure(ImageDecoder::corrupt);
  return job.pipeline->finish(job.orientation);
}

}  // namespace zorla::imageformats
