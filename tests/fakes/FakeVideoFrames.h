#pragma once
// Answers every decode with `answer`, recording what was asked: the file, the
// first time and the second time the caller chose for the answer's duration.
#include <filesystem>
#include <utility>
#include <vector>

#include "main/ports/VideoFrames.h"

namespace zorla::testing {

class FakeVideoFrames final : public VideoFrames {
 public:
  struct Call {
    std::filesystem::path file;
    double first = 0;
    double second = 0;
  };

  Result<VideoFrameSample> decode(const std::filesystem::path& file, double first,
                                  const std::function<double(double duration)>& second) override {
    calls.push_back({file, first, second(answer ? answer->duration : 0)});
    return answer;
  }

  Result<VideoFrameSample> answer = VideoFrameSample{};
  std::vector<Call> calls;
};

}  // namespace zorla::testing
