#include "platform/web/WebPainting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace zorla {
namespace {

namespace fs = std::filesystem;

class WebPaintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zorla-dri-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ::unsetenv(kVariable);
  }
  void TearDown() override {
    fs::remove_all(folder_);
    ::unsetenv(kVariable);
  }
  void touch(const std::string& name) { std::ofstream(folder_ / name).put('\n'); }
  static const char* value() { return std::getenv(kVariable); }

  static constexpr const char* kVariable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  fs::path folder_;
};

TEST_F(WebPaintingTest, onlyARenderNodeCountsAsAGpu) {
  struct Case {
    std::vector<std::string> entries;
    bool gpu;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
      {{"by-path", "controlD64"}, false},
  };
  for (const auto& c : cases) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& e : c.entries) touch(e);
    EXPECT_EQ(hasRenderNode(folder_), c.gpu) << c.entries.size() << " entries";
  }
  EXPECT_FALSE(hasRenderNode(folder_ / "missing"));
}

TEST_F(WebPaintingTest, withoutAGpuTheCpuPainterIsChosenUnlessTheUserChose) {
  chooseWebPainting(folder_);
  ASSERT_NE(value(), nullptr);
  EXPECT_STREQ(value(), "1");

  ::setenv(kVariable, "0", 1);
  chooseWebPainting(folder_);
  EXPECT_STREQ(value(), "0");

  ::unsetenv(kVariable);
  touch("renderD128");
  chooseWebPainting(folder_);
  EXPECT_EQ(value(), nullptr);
}

}  // namespace
}  // namespace zorla
