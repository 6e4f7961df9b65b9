/*
 * Covers a window frame's life between sessions: written as text, read back leniently, then fitted
 * to the screens present now.
 */
#include "main/ports/WindowFrame.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

TEST(WindowFrameTest, textRoundTripsInBraceForm) {
  WindowFrame f{120, 80.5, 1480, 940};
  EXPECT_EQ(f.toString(), "{{120, 80.5}, {1480, 940}}");
  EXPECT_EQ(WindowFrame::fromString(f.toString()), f);
}

TEST(WindowFrameTest, readingIsLenient) {
  struct Case {
    const char* text;
    WindowFrame expected;
  };
  // Missing numbers read as 0 and extra ones are dropped. 1e999 overflows a double and becomes 0,
  // yet the numbers after it keep their places.
  const Case cases[] = {
      {"", {0, 0, 0, 0}},
      {"garbage", {0, 0, 0, 0}},
      {"{{-40, 10}, {800, 600}}", {-40, 10, 800, 600}},
      {"{{1,2},{3,4}}", {1, 2, 3, 4}},
      {"{{5, 6}}", {5, 6, 0, 0}},
      {"1 2 3 4 5", {1, 2, 3, 4}},
      {"{{1e999, 2}, {3, 4}}", {0, 2, 3, 4}},
  };
  for (const auto& c : cases) EXPECT_EQ(WindowFrame::fromString(c.text), c.expected) << c.text;
}

TEST(WindowFrameTest, constrainingBringsAFrameOntoAScreen) {
  std::vector<WindowFrame> screens{{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
  struct Case {
    const char* name;
    WindowFrame frame;
    WindowFrame expected;
  };
  // A frame touching no screen goes to the first: x = 1920 - 800 = 1120, y = 1080 - 600 = 480. On
  // the second screen only y moves, to 1024 - 300 = 724.
  const Case cases[] = {
      {"inside stays", {100, 100, 800, 600}, {100, 100, 800, 600}},
      {"on a display that is gone", {5000, 3000, 800, 600}, {1120, 480, 800, 600}},
      {"mostly on the second screen", {2500, 900, 400, 300}, {2500, 724, 400, 300}},
      {"larger than its screen", {-10, -10, 2500, 1500}, {0, 0, 1920, 1080}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.frame.constrainedTo(screens), c.expected) << c.name;
  WindowFrame any{5, 5, 10, 10};
  EXPECT_EQ(any.constrainedTo({}), any);
}

TEST(WindowFrameTest, centresOnFirstScreenAndCascades) {
  WindowFrame f{0, 0, 1480, 940};
  // Half the spare room on each side: (1920 - 1480) / 2 = 220 and (1080 - 940) / 2 = 70.
  EXPECT_EQ(f.centredOn({{0, 0, 1920, 1080}}), (WindowFrame{220, 70, 1480, 940}));
  EXPECT_EQ(f.offset(24), (WindowFrame{24, 24, 1480, 940}));
}

}  // namespace
}  // namespace zorla
