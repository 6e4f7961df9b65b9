/*
 * Finds the orientation value by walking the first directory of a TIFF block. The byte-order mark
 * at the start picks how Reader assembles integers, and the header then gives the directory's
 * offset. Reads are bounds-checked in Reader, so a bad offset or count ends the search with the
 * upright default.
 */
#include "projectmodel/render/Exif.h"

#include <cstring>

namespace zorla::exif {

namespace {

class Reader {
 public:
  Reader(std::span<const std::uint8_t> d, bool little) : d_(d), little_(little) {}
  // Comparing the remaining length avoids computing at + 2, which could wrap. With 10 bytes,
  // offset 9 leaves 1 and fails.
  bool u16(std::size_t at, std::uint32_t& out) const {
    if (at > d_.size() || d_.size() - at < 2) return false;
    out = little_ ? (d_[at] | d_[at + 1] << 8) : (d_[at] << 8 | d_[at + 1]);
    return true;
  }
  bool u32(std::size_t at, std::uint32_t& out) const {
    if (at > d_.size() || d_.size() - at < 4) return false;
    const std::uint32_t b0 = d_[at], b1 = d_[at + 1], b2 = d_[at + 2], b3 = d_[at + 3];
    out = little_ ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
    return true;
  }

 private:
  std::span<const std::uint8_t> d_;
  bool little_;
};

}  // namespace

int orientation(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t prefix[] = {'E', 'x', 'i', 'f', 0, 0};
  if (data.size() >= sizeof prefix && std::memcmp(data.data(), prefix, sizeof prefix) == 0) {
    data = data.subspan(sizeof prefix);
  }
  if (data.size() < 8) return 1;
  bool little;
  if (data[0] == 'I' && data[1] == 'I') {
    little = true;
  } else if (data[0] == 'M' && data[1] == 'M') {
    little = false;
  } else {
    return 1;
  }
  const Reader r(data, little);
  std::uint32_t magic = 0, ifd = 0, count = 0;
  if (!r.u16(2, magic) || magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, count)) return 1;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Entries are 12 bytes each after a 2-byte count: with the directory at 8, entry 1 starts at 8
    // + 2 + 12 = 22.
    const std::size_t entry = static_cast<std::size_t>(ifd) + 2 + std::size_t{12} * i;
    std::uint32_t tag = 0, type = 0, n = 0, value = 0;
    if (!r.u16(entry, tag) || !r.u16(entry + 2, type) || !r.u32(entry + 4, n)) return 1;
    if (tag != 0x0112) continue;
    // SHORT, at least one value, stored inline in the entry.
    if (type != 3 || n < 1 || !r.u16(entry + 8, value)) return 1;
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

}  // namespace zorla::exif
