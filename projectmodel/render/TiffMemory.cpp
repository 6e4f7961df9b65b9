/*
 * Lets libtiff read from a byte span by giving it callbacks that move a cursor over the span. The
 * object itself is the callbacks' client data, and it closes the handle when destroyed. The span
 * is only viewed, so its bytes must outlive the object.
 */
#include "projectmodel/render/TiffMemory.h"

#include <cstring>
#include <mutex>

namespace zorla {

TiffMemory::~TiffMemory() {
  if (tif_) TIFFClose(tif_);
}

void silenceTiff() {
  static std::once_flag quiet;
  std::call_once(quiet, [] {
    // These handlers are global to libtiff, so the silence covers the whole process.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

TIFF* TiffMemory::open() {
  // Done before opening, because a failed open would itself print an error.
  silenceTiff();
  if (tif_) return tif_;
  // "m": never map the file; "r": read only.
  tif_ = TIFFClientOpen("memory", "rm", this, &TiffMemory::read, &TiffMemory::write, &TiffMemory::seek,
                        &TiffMemory::close, &TiffMemory::size, &TiffMemory::map, &TiffMemory::unmap);
  return tif_;
}

tmsize_t TiffMemory::read(thandle_t self, void* into, tmsize_t size) noexcept {
  auto* m = static_cast<TiffMemory*>(self);
  // A seek may leave the cursor past the end; stopping here keeps the subtraction below from
  // wrapping.
  if (size <= 0 || m->at_ >= m->bytes_.size()) return 0;
  const std::uint64_t n = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), m->bytes_.size() - m->at_);
  std::memcpy(into, m->bytes_.data() + m->at_, n);
  m->at_ += n;
  return static_cast<tmsize_t>(n);
}

toff_t TiffMemory::seek(thandle_t self, toff_t offset, int whence) noexcept {
  auto* m = static_cast<TiffMemory*>(self);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = m->at_;
  if (whence == SEEK_END) base = m->bytes_.size();
  if (offset > UINT64_MAX - base) return static_cast<toff_t>(-1);
  m->at_ = base + offset;
  return m->at_;
}

toff_t TiffMemory::size(thandle_t self) noexcept { return static_cast<TiffMemory*>(self)->bytes_.size(); }

}  // namespace zorla
