#pragma once
// Two frames of a video file and its duration, for the self-test that checks
// the page's animation exports. Decoding blocks: it runs on the background
// worker (BackgroundQueue), never on the main thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

struct VideoFrameSample {
  // Each frame scaled to the whole kSide by kSide square as 8-bit RGBA rows,
  // as the decoder handed them over; absent when that frame could not be
  // decoded (a time past the end among them).
  std::optional<std::vector<std::uint8_t>> first;
  std::optional<std::vector<std::uint8_t>> second;
  // Seconds; 0 when the file does not say.
  double duration = 0;
};

class VideoFrames {
 public:
  static constexpr int kSide = 64;

  virtual ~VideoFrames() = default;
  // The frame shown at `first` seconds, then the one at `second(duration)`,
  // both exact, not the nearest key frame. The error says why the file has no
  // video stream to read (unreadable, no such stream, never ready).
  virtual Result<VideoFrameSample> decode(const std::filesystem::path& file, double first,
                                          const std::function<double(double duration)>& second) = 0;
};

}  // namespace zorla
