// The timing groups' page: six frames of 53 rows built from the fixture's
// frame and card, or from nothing when the fixture lacks them.
#include <gtest/gtest.h>

#include <string>

#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "projectmodel/Json.h"

namespace zorla {
namespace {

// Checks the page that `zoomPage` builds in the node array it is given. One test passes template
// nodes and samples the first and last frame with a few of their rows; the other passes arrays
// without usable templates and looks at one frame and the very last row. Both require the exact
// node count first, because the later lookups go by index. `node` returns a copy of a node's
// object for the key checks.
json::Object node(const json::Value& value) { return value.as_object(); }

TEST(AcceptanceTimingTest, zoomPageMakesSixFramesOfFiftyThreeRowsFromTheTemplates) {
  json::Array fixture{
      json::Object{{"id", "accept-frame"}, {"type", "frame"}, {"clip", true}, {"x", 1}},
      json::Object{{"id", "accept-rect"}, {"type", "rectangle"}, {"radius", 3}, {"parentId", "accept-frame"}},
      json::Object{{"id", "other"}, {"type", "text"}},
  };
  json::Array nodes = fixture;
  zorla::SelfTestRun::zoomPage(nodes);
  // Six frames with 53 rows each make 6 * 54 = 324 nodes, so the three input nodes are not kept
  // beside them.
  ASSERT_EQ(nodes.size(), 324u);
  // Frame f sits at index f * 54, its rows after it.
  for (int f : {0, 5}) {
    auto frame = node(nodes.at(static_cast<std::size_t>(f) * 54));
    EXPECT_EQ(frame.at("id"), json::Value("zf" + std::to_string(f)));
    EXPECT_EQ(frame.at("name"), json::Value("Frame " + std::to_string(f)));
    EXPECT_EQ(frame.at("type"), json::Value("frame")) << "template keys stay";
    EXPECT_EQ(frame.at("clip"), json::Value(true));
    // The template's x of 1 has to be overwritten, unlike its clip flag: frame 0 lands at 0 and
    // frame 5 at 2300.
    EXPECT_EQ(frame.at("x"), json::Value(f * 460));
    EXPECT_EQ(frame.at("width"), json::Value(402));
    EXPECT_EQ(frame.at("height"), json::Value(874));
    EXPECT_EQ(frame.at("fill"), json::Value("#ffffff"));
    for (int r : {0, 1, 52}) {
      auto row = node(nodes.at(static_cast<std::size_t>(f) * 54 + 1 + static_cast<std::size_t>(r)));
      EXPECT_EQ(row.at("id"), json::Value("zf" + std::to_string(f) + "r" + std::to_string(r)));
      EXPECT_EQ(row.at("parentId"), json::Value("zf" + std::to_string(f)));
      EXPECT_EQ(row.at("type"), json::Value("rectangle"));
      EXPECT_EQ(row.at("radius"), json::Value(3));
      EXPECT_EQ(row.at("x"), json::Value(f * 460 + 16));
      EXPECT_EQ(row.at("y"), json::Value(r * 16));
      EXPECT_TRUE(row.at("y").is_int64()) << "numbers stay integers";
      EXPECT_EQ(row.at("width"), json::Value(370));
      EXPECT_EQ(row.at("height"), json::Value(12));
      EXPECT_EQ(row.at("fill"), json::Value(r % 2 == 0 ? "#ddddee" : "#eeeedd"));
    }
  }
}

TEST(AcceptanceTimingTest, zoomPageWithoutTemplatesStillMakesTheWholePage) {
  // The second array holds an object with another id and a bare number, so the search for
  // templates has to step over both.
  for (json::Array nodes : {json::Array{}, json::Array{json::Object{{"id", "accept-text"}}, json::Value(3)}}) {
    zorla::SelfTestRun::zoomPage(nodes);
    ASSERT_EQ(nodes.size(), 324u);
    auto frame = node(nodes.at(54));
    EXPECT_EQ(frame.size(), 7u) << "id, name, x, y, width, height, fill";
    EXPECT_EQ(frame.at("id"), json::Value("zf1"));
    // Frame 5 starts at 5 * 54 = 270, so its row 52 is at 270 + 1 + 52 = 323, the last index.
    auto row = node(nodes.at(323));
    EXPECT_EQ(row.size(), 7u) << "id, parentId, x, y, width, height, fill";
    EXPECT_EQ(row.at("id"), json::Value("zf5r52"));
    EXPECT_EQ(row.at("fill"), json::Value("#ddddee"));
  }
}

}  // namespace
}  // namespace zorla
