/*
 * Checks how one JSON layer becomes a node and where that node lands on the page. The early tests
 * cover reading: which numbers count, which layers give no node, and which bad values fall back to
 * a default. The later ones push local points through the node's matrix and compare page positions
 * worked out by hand. Position and size are required, while a bad rotation, visibility or flip is
 * tolerated.
 */
#include "projectmodel/IxaNode.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/JsonText.h"

namespace zorla {
namespace {

using testing::object;

std::shared_ptr<IxaNode> node(std::string_view text) { return IxaNode::make(object(text)); }

// The tolerance absorbs rounding from sines and cosines; tests that need exact values compare
// matrix members directly instead.
void expectPoint(Point got, Point want) {
  EXPECT_NEAR(got.x, want.x, 1e-9);
  EXPECT_NEAR(got.y, want.y, 1e-9);
}

TEST(IxaNode, numberAcceptsFiniteJsonNumbersWithinTheLimit) {
  // The JSON reader turns a number too large for a double into an infinity
  // and one too small into 0.
  auto o = object(R"({"max":10000000,"min":-10000000.0,"over":10000000.5,"big":18446744073709551615,
                      "neg":-3,"frac":2.5,"t":true,"s":"5","n":null,"a":[1],
                      "huge":1e400,"negHuge":-1e400,"tiny":1e-400})");
  // The limit itself is allowed on both sides, whether written as an integer or with a decimal
  // point.
  EXPECT_EQ(IxaNode::number(o, "max"), 10'000'000);
  EXPECT_EQ(IxaNode::number(o, "min"), -10'000'000);
  EXPECT_EQ(IxaNode::number(o, "neg"), -3);
  EXPECT_EQ(IxaNode::number(o, "frac"), 2.5);
  EXPECT_EQ(IxaNode::number(o, "tiny"), 0);
  // Here over passes the limit by only 0.5, and big is about 1.8e19. The boolean and the string
  // "5" show that nothing is converted to a number.
  for (const char* key : {"over", "big", "t", "s", "n", "a", "missing", "huge", "negHuge"}) {
    EXPECT_FALSE(IxaNode::number(o, key)) << key;
  }
  EXPECT_FALSE(IxaNode::number(nullptr));
}

TEST(IxaNode, unusableLayersMakeNoNode) {
  for (const char* text : {
           R"({"type":"rectangle","x":0,"y":0,"width":-1,"height":5})",
           R"({"type":"rectangle","x":"0","y":0,"width":1,"height":5})",
           R"({"type":"rectangle","x":0,"y":10000001,"width":1,"height":5})",
           R"({"type":"rectangle","x":0,"y":0,"width":1})",
           R"({"x":0,"y":0,"width":1,"height":5})",
           R"({"type":7,"x":0,"y":0,"width":1,"height":5})",
           R"({"type":"rectangle","x":0,"y":0,"width":true,"height":5})",
           R"({"type":"rectangle","x":0,"y":0,"width":1,"height":-0.001})",
       }) {
    // Zero is a legal size but -0.001 is not, so even a tiny negative height loses the whole
    // layer.
    EXPECT_FALSE(node(text)) << text;
  }
}

TEST(IxaNode, readsGeometryAndDefaultsRotation) {
  auto n = node(R"({"type":"","x":1.5,"y":-2,"width":0,"height":7,"rotation":"45","id":"a"})");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->type, "");
  EXPECT_EQ(n->x, 1.5);
  EXPECT_EQ(n->y, -2);
  EXPECT_EQ(n->width, 0);
  EXPECT_EQ(n->height, 7);
  // The rotation was the string "45". A bad rotation gives 0 and keeps the node, whereas a bad x
  // would have discarded it.
  EXPECT_EQ(n->rotation, 0);
  EXPECT_EQ(json::stringMember(n->raw, "id"), "a");
  EXPECT_EQ(n->bounds(), Rect(0, 0, 0, 7));
  // 2e7 is over the number limit of 10,000,000, so it counts as unreadable and is not clamped.
  EXPECT_EQ(node(R"({"type":"r","x":0,"y":0,"width":1,"height":1,"rotation":2e7})")->rotation, 0);
}

TEST(IxaNode, onlyBooleansHideOrMirror) {
  struct Case {
    const char* extra;
    bool visible, flipX, flipY;
  };
  const Case cases[] = {
      {"", true, false, false},
      {R"(,"visible":false)", false, false, false},
      {R"(,"visible":"no")", true, false, false},
      {R"(,"visible":0)", true, false, false},
      {R"(,"flipX":true,"flipY":1)", true, true, false},
      {R"(,"flipX":"true","flipY":true)", true, false, true},
  };
  for (const auto& c : cases) {
    auto n = node(std::string(R"({"type":"r","x":0,"y":0,"width":1,"height":1)") + c.extra + "}");
    ASSERT_TRUE(n) << c.extra;
    // Only a JSON false hides a layer, so 0 and "no" leave it visible. Only a JSON true mirrors
    // it, so 1 and "true" do nothing.
    EXPECT_EQ(n->visible(), c.visible) << c.extra;
    EXPECT_EQ(n->flipX(), c.flipX) << c.extra;
    EXPECT_EQ(n->flipY(), c.flipY) << c.extra;
  }
}

TEST(IxaNode, matrixMirrorsThenRotatesAboutTheCentreThenPlaces) {
  struct Case {
    const char* extra;
    Point origin;  // where local (0, 0) lands in page coordinates
    Point corner;  // where local (width, 0) lands
  };
  // A 100 by 50 layer at (10, 20); its centre is (60, 45).
  const Case cases[] = {
      {"", {10, 20}, {110, 20}},
      {R"(,"rotation":90)", {85, -5}, {85, 95}},
      {R"(,"rotation":-90)", {35, 95}, {35, -5}},
      {R"(,"rotation":180)", {110, 70}, {10, 70}},
      {R"(,"rotation":450)", {85, -5}, {85, 95}},
      {R"(,"flipX":true)", {110, 20}, {10, 20}},
      {R"(,"flipY":true)", {10, 70}, {110, 70}},
      {R"(,"flipX":true,"flipY":true)", {110, 70}, {10, 70}},
      // Mirrored first, then turned: the mirrored top-right corner goes down the left side.
      {R"(,"flipX":true,"rotation":90)", {85, 95}, {85, -5}},
  };
  for (const auto& c : cases) {
    auto n = node(std::string(R"({"type":"r","x":10,"y":20,"width":100,"height":50)") + c.extra + "}");
    ASSERT_TRUE(n);
    SCOPED_TRACE(c.extra);
    const Affine m = n->matrix();
    // For a rotation of 90, the corner (10, 20) lies (-50, -25) from the centre (60, 45). The turn
    // takes (x, y) to (-y, x), giving (25, -50), so the corner lands at (85, -5).
    expectPoint(m.apply({0, 0}), c.origin);
    expectPoint(m.apply({100, 0}), c.corner);
  }
  auto rotated = node(R"({"type":"r","x":10,"y":20,"width":100,"height":50,"rotation":90})");
  // A quarter turn swaps the sides about the centre (60, 45): 50 wide gives x from 35 to 85, and
  // 100 high gives y from -5 to 95.
  EXPECT_EQ(rotated->bounds().applying(rotated->matrix()), Rect(35, -5, 50, 100));
}

TEST(IxaNode, quarterTurnsAreExactAndOtherAnglesUseTheFormula) {
  auto n = node(R"({"type":"r","x":0,"y":0,"width":10,"height":10,"rotation":270})");
  const Affine m = n->matrix();
  // Compared without tolerance on purpose: the cosine of 270 degrees computed from pi is a tiny
  // non-zero number, so this holds only if quarter turns bypass the formula.
  EXPECT_EQ(m.a, 0);
  EXPECT_EQ(m.b, -1);
  auto t = node(R"({"type":"r","x":0,"y":0,"width":10,"height":10,"rotation":30})");
  const double theta = 30 * std::numbers::pi / 180;
  // The centre of the layer must stay put at any angle.
  expectPoint(t->matrix().apply({5, 5}), {5, 5});
  expectPoint(t->matrix().apply({10, 5}), {5 + 5 * std::cos(theta), 5 + 5 * std::sin(theta)});
}

TEST(IxaNode, childIsPlacedRelativeToItsParentAndTurnsWithIt) {
  auto parent = node(R"({"type":"group","x":100,"y":50,"width":100,"height":100,"rotation":90})");
  auto child = node(R"({"type":"r","x":110,"y":70,"width":10,"height":10})");
  const Affine local = child->matrix(parent.get());
  // A layer's x and y are page coordinates even when it has a parent, so the parent's position is
  // subtracted: 110 - 100 and 70 - 50.
  expectPoint(local.apply({0, 0}), {10, 20});
  // In page coordinates the parent's turn about (150, 100) carries the child along.
  const Affine page = local.then(parent->matrix());
  // Before the turn the child's corner is at (110, 70), which is (-40, -30) from (150, 100). A
  // turn of 90 makes that (30, -40), hence (180, 60).
  expectPoint(page.apply({0, 0}), {180, 60});
}

}  // namespace
}  // namespace zorla
