#pragma once
// VideoFrames over GStreamer: the file decoded into 64 by 64 RGBA by an
// application sink, held paused and moved by exact seeks, one preroll
// sample per frame. Every wait is bounded by kPatience.
#include "main/ports/VideoFrames.h"

namespace zorla {

class GstVideoFrames final : public VideoFrames {
 public:
  static constexpr int kPatienceSeconds = 10;

  Result<VideoFrameSample> decode(const std::filesystem::path& file, double first,
                                  const std::function<double(double duration)>& second) override;
};

}  // namespace zorla
