/*
 * Checks that the choice of how web content is painted follows from two inputs: the entries of a
 * device folder and the environment. The fixture gives a test an empty folder of its own and
 * clears the variables, the test adds entries or sets a variable, and chooseWebPainting's effect
 * is read back from the environment. Because the environment belongs to the whole process, a
 * scenario has to clear it before the next one starts.
 */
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
    // The process id keeps test processes running side by side out of one another's folder. Tests
    // within one process share the path, hence the removal before it is created.
    folder_ = fs::temp_directory_path() / ("zorla-dri-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    unsetAll();
  }
  void TearDown() override {
    fs::remove_all(folder_);
    unsetAll();
  }
  static void unsetAll() {
    for (const char* variable : kCpuPainting) ::unsetenv(variable);
  }
  void touch(const std::string& name) { std::ofstream(folder_ / name).put('\n'); }
  static std::string value(const char* variable) {
    // getenv gives null for an unset variable, which must not reach std::string; the marker also
    // keeps unset apart from empty.
    const char* set = std::getenv(variable);
    return set ? set : "(unset)";
  }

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
    // Without this, renderD128 from an earlier case would still be there when the last one expects
    // no GPU.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const auto& e : c.entries) touch(e);
    EXPECT_EQ(hasRenderNode(folder_), c.gpu) << c.entries.size() << " entries";
  }
  EXPECT_FALSE(hasRenderNode(folder_ / "missing"));
}

TEST_F(WebPaintingTest, withoutAGpuTheCpuPaintsWithoutACompositorUnlessTheUserChose) {
  const std::string painter = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  const std::string compositing = "WEBKIT_DISABLE_COMPOSITING_MODE";
  // unsetAll clears just the variables in this list, so the steps below depend on it holding
  // exactly these two.
  ASSERT_EQ(std::vector<std::string>(std::begin(kCpuPainting), std::end(kCpuPainting)),
            (std::vector<std::string>{painter, compositing}));

  chooseWebPainting(folder_);
  EXPECT_EQ(value(painter.c_str()), "1");
  EXPECT_EQ(value(compositing.c_str()), "1");

  // Each choice of the user's stands on its own.
  unsetAll();
  ::setenv(compositing.c_str(), "0", 1);
  chooseWebPainting(folder_);
  EXPECT_EQ(value(painter.c_str()), "1");
  EXPECT_EQ(value(compositing.c_str()), "0");

  unsetAll();
  ::setenv(painter.c_str(), "0", 1);
  chooseWebPainting(folder_);
  EXPECT_EQ(value(painter.c_str()), "0");
  EXPECT_EQ(value(compositing.c_str()), "1");

  // The "0" set above would otherwise survive, and the test could not tell that a render node
  // leaves both variables alone.
  unsetAll();
  touch("renderD128");
  chooseWebPainting(folder_);
  EXPECT_EQ(value(painter.c_str()), "(unset)");
  EXPECT_EQ(value(compositing.c_str()), "(unset)");
}

}  // namespace
}  // namespace zorla
