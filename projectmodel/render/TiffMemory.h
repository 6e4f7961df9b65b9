#pragma once
// A TIFF file held in memory, opened read-only through libtiff's client
// procedures. libtiff's own warning and error printing is switched off.
#include <tiffio.h>

#include <cstdint>
#include <span>

namespace zorla {

// Switches libtiff's printing of warnings and errors off, once.
void silenceTiff();

class TiffMemory {
 public:
  explicit TiffMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  ~TiffMemory();
  TiffMemory(const TiffMemory&) = delete;
  TiffMemory& operator=(const TiffMemory&) = delete;

  // The first directory, or nullptr when the bytes are no TIFF file. Owned here.
  TIFF* open();

 private:
  static tmsize_t read(thandle_t self, void* into, tmsize_t size) noexcept;
  static tmsize_t write(thandle_t, void*, tmsize_t) noexcept { return 0; }
  static toff_t seek(thandle_t self, toff_t offset, int whence) noexcept;
  static int close(thandle_t) noexcept { return 0; }
  static toff_t size(thandle_t self) noexcept;
  static int map(thandle_t, void**, toff_t*) noexcept { return 0; }
  static void unmap(thandle_t, void*, toff_t) noexcept {}

  std::span<const std::uint8_t> bytes_;
  std::uint64_t at_ = 0;
  TIFF* tif_ = nullptr;
};

}  // namespace zorla
