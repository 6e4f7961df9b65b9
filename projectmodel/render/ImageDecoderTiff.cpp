// TIFF through libtiff, read from memory: the first directory only, through
// libtiff's RGBA interface in the file's own row order, then turned upright
// by its Orientation tag. libtiff's messages are silenced: failures come back
// as values.
#include <tiffio.h>

#include <vector>

#include "projectmodel/render/ImageFormats.h"
#include "projectmodel/render/ImagePipeline.h"
#include "projectmodel/render/TiffMemory.h"

namespace zorla::imageformats {

Result<CairoSurface> decodeTiff(std::span<const std::uint8_t> bytes) {
  TiffMemory memory(bytes);
  TIFF* tif = memory.open();
  if (tif == nullptr) return failure(ImageDecoder::corrupt);
  std::uint32_t width = 0, height = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  if (!acceptableSize(width, height, ImageDecoder::maxBufferedPixels)) return failure(ImageDecoder::tooLarge);
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);

  char message[1024] = {};
  TIFFRGBAImage image{};
  if (!TIFFRGBAImageOK(tif, message) || !TIFFRGBAImageBegin(&image, tif, 0, message)) {
    return failure(ImageDecoder::unsupported);
  }
  // Rows as they are stored; the orientation is applied below, rotations included.
  image.req_orientation = image.orientation;
  std::vector<std::uint32_t> raster(std::size_t{width} * height);
  const int got = TIFFRGBAImageGet(&image, raster.data(), width, height);
  TIFFRGBAImageEnd(&image);
  if (!got) return failure(ImageDecoder::corrupt);

  // libtiff gives premultiplied A,B,G,R packed little end first; Cairo wants ARGB words.
  std::vector<std::uint32_t> pixels(raster.size());
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const std::uint32_t p = raster[i];
    pixels[i] = TIFFGetA(p) << 24 | TIFFGetR(p) << 16 | TIFFGetG(p) << 8 | TIFFGetB(p);
  }
  const int exifOrientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
  return imagepipeline::orientedSurface(pixels, {static_cast<int>(width), static_cast<int>(height)},
                                        exifOrientation);
}

}  // namespace zorla::imageformats
