/*
 * Checks how a page's flat list of layers becomes a tree of nodes with overall bounds. Small
 * helpers write layers as JSON, wrap them in a page and build a scene with a full budget, so a
 * test can compare the ids of roots and children as one string. Layers without a parent become
 * roots, and the others hang under the layer their parentId names. Layers that cannot be used, or
 * that exceed the budget, are counted as skipped; those that merely cannot be reached from a root
 * are not.
 */
#include "projectmodel/IxaScene.h"

#include <gtest/gtest.h>

#include <string>

namespace zorla {
namespace {

IxaPage page(std::string_view nodesJson, std::optional<std::string> background = std::nullopt) {
  IxaPage p;
  auto parsed = json::parse(nodesJson);
  EXPECT_TRUE(parsed.ok()) << nodesJson;
  if (parsed.ok()) {
    for (auto& v : parsed->as_array()) p.nodes.push_back(v.as_object());
  }
  p.background = std::move(background);
  return p;
}

// Each layer is 10 by 10. An empty id leaves the member out, and extra is given without a leading
// comma because one is added here.
std::string layer(std::string_view id, std::string_view extra = "", double x = 0, double y = 0) {
  std::string s = R"({"type":"rectangle","x":)" + std::to_string(x) + R"(,"y":)" + std::to_string(y) +
                  R"(,"width":10,"height":10)";
  if (!id.empty()) s += R"(,"id":")" + std::string(id) + '"';
  if (!extra.empty()) s += "," + std::string(extra);
  return s + "}";
}

std::string list(std::initializer_list<std::string> layers) {
  std::string s = "[";
  // The string already holds its bracket, so a length above 1 means that a layer came before and a
  // comma is due.
  for (const auto& l : layers) s += (s.size() > 1 ? "," : "") + l;
  return s + "]";
}

IxaScene scene(const IxaPage& p, std::optional<std::string_view> focus = std::nullopt) {
  // A fresh budget for each scene; the constructor lowers the variable it is given, so tests about
  // sharing keep their own.
  std::size_t budget = IxaScene::layerBudget;
  return IxaScene(p, focus, budget);
}

// A question mark stands for a layer without a string id, so it still shows up in the joined list.
std::string idOf(const IxaNodePtr& n) { return std::string(json::stringMember(n->raw, "id").value_or("?")); }

std::string ids(const std::vector<IxaNodePtr>& nodes) {
  std::string s;
  for (const auto& n : nodes) s += (s.empty() ? "" : " ") + idOf(n);
  return s;
}

TEST(IxaScene, unusableLayersAreSkippedAndCounted) {
  auto s = scene(page(R"([
    {"type":"rectangle","x":0,"y":0,"width":-1,"height":5},
    {"type":"rectangle","x":"0","y":0,"width":1,"height":5},
    {"type":"rectangle","x":0,"y":10000001,"width":1,"height":5},
    {"type":"rectangle","x":0,"y":0,"width":1},
    {"type":"rectangle","x":0,"y":0,"width":4,"height":5,"rotation":"45","id":"ok"}
  ])"));
  // The four losses are a negative width, a string x, a y over the limit and a missing height. The
  // fifth layer survives because a bad rotation just reads as 0.
  EXPECT_EQ(s.skipped, 4u);
  EXPECT_EQ(ids(s.roots), "ok");
  EXPECT_EQ(s.roots[0]->rotation, 0);
  EXPECT_EQ(s.bounds, Rect(0, 0, 4, 5));
}

TEST(IxaScene, budgetIsSharedAcrossPages) {
  const IxaPage five = page(list({layer("a"), layer("b"), layer("c"), layer("d"), layer("e")}));
  std::size_t budget = 3;
  // The budget is passed by reference and carries over: three of five layers use it up, two are
  // skipped, and the next scene has to skip all five.
  IxaScene first(five, std::nullopt, budget);
  EXPECT_EQ(ids(first.roots), "a b c");
  EXPECT_EQ(first.skipped, 2u);
  EXPECT_EQ(budget, 0u);
  IxaScene second(five, std::nullopt, budget);
  EXPECT_TRUE(second.roots.empty());
  EXPECT_EQ(second.skipped, 5u);
  EXPECT_TRUE(second.bounds.isNull());
  EXPECT_EQ(budget, 0u);

  // Unusable layers still use up budget.
  budget = 10;
  IxaScene third(page(R"([{"type":"r"},)" + layer("x").append("]")), std::nullopt, budget);
  EXPECT_EQ(third.skipped, 1u);
  // The layer without geometry costs one and the good layer costs one, so 10 falls to 8.
  EXPECT_EQ(budget, 8u);
}

TEST(IxaScene, childrenHangUnderTheFirstParentThatClaimsThem) {
  auto s = scene(page(list({
      layer("p"),
      layer("p", R"("name":"second")"),
      layer("c1", R"("parentId":"p")"),
      layer("c2", R"("parentId":"p")"),
  })));
  ASSERT_EQ(ids(s.roots), "p p");
  // Both parents have the id p. The children go to the earlier one only, so no layer ends up in
  // the tree twice.
  EXPECT_EQ(ids(s.roots[0]->children), "c1 c2");
  EXPECT_TRUE(s.roots[1]->children.empty());
  EXPECT_EQ(s.skipped, 0u);
}

TEST(IxaScene, parentLoopsAndOrphansAreNeitherDrawnNorSkipped) {
  auto loop = scene(page(list({layer("a", R"("parentId":"b")"), layer("b", R"("parentId":"a")"),
                               layer("o", R"("parentId":"missing")"), layer("s", R"("parentId":"s")")})));
  // None of these layers is a root: a and b name each other, s names itself, and o names an id
  // that does not exist.
  EXPECT_TRUE(loop.roots.empty());
  EXPECT_EQ(loop.skipped, 0u);
  EXPECT_TRUE(loop.bounds.isNull());

  // A loop hanging from a root is cut where it would repeat a node.
  auto cut = scene(page(list({layer("r"), layer("c", R"("parentId":"r")"), layer("r", R"("parentId":"c")")})));
  ASSERT_EQ(ids(cut.roots), "r");
  ASSERT_EQ(ids(cut.roots[0]->children), "c");
  ASSERT_EQ(ids(cut.roots[0]->children[0]->children), "r");
  // The third layer shares its parent's id r, so by id alone c would hang under it again and the
  // chain would not end. It therefore stays without children.
  EXPECT_TRUE(cut.roots[0]->children[0]->children[0]->children.empty());
}

TEST(IxaScene, linksDownToDepth128) {
  std::string nodes = "[" + layer("n0");
  for (int i = 1; i < 200; ++i) {
    // Each layer names the one before it, giving a single chain of 200.
    nodes += "," + layer("n" + std::to_string(i), R"("parentId":"n)" + std::to_string(i - 1) + '"');
  }
  auto s = scene(page(nodes + "]"));
  ASSERT_EQ(s.roots.size(), 1u);
  std::size_t depth = 0;
  const IxaNode* n = s.roots[0].get();
  // Counts links, not nodes: 128 steps down from n0 reach n128, and the layers from n129 on are
  // left out of the tree.
  while (!n->children.empty()) {
    ASSERT_EQ(n->children.size(), 1u);
    n = n->children[0].get();
    ++depth;
  }
  EXPECT_EQ(depth, 128u);
  EXPECT_EQ(idOf(s.roots[0]), "n0");
  EXPECT_EQ(json::stringMember(n->raw, "id"), "n128");
}

TEST(IxaScene, boundsUniteVisibleRootsOnly) {
  auto s = scene(page(list({
      R"({"type":"r","x":10,"y":20,"width":100,"height":50,"rotation":90,"id":"turned"})",
      layer("hidden", R"("visible":false)", 1000, 1000),
      layer("shown", R"("visible":"no")", 200, 0),
      layer("child", R"("parentId":"shown")", -500, -500),
  })));
  EXPECT_EQ(ids(s.roots), "turned shown");
  EXPECT_EQ(ids(s.roots[1]->children), "child");
  // The turned layer covers (35, -5, 50, 100); the child does not count.
  EXPECT_EQ(s.bounds, Rect(35, -5, 175, 100));
}

TEST(IxaScene, focusReplacesTheBoundsOnlyWithAPositiveSize) {
  const IxaPage p = page(list({
      layer("a", "", 0, 0),
      layer("b", "", 100, 100),
      R"({"type":"frame","x":5,"y":6,"width":30,"height":40,"rotation":45,"id":"frame","visible":false})",
      R"({"type":"frame","x":5,"y":6,"width":0,"height":40,"id":"flat"})",
      R"({"type":"frame","x":1,"y":2,"width":3,"height":4,"id":"kid","parentId":"nowhere"})",
  }));
  // Layers a and b span 0 to 110 on both axes. The flat layer lies inside that, the frame is
  // hidden, and kid has no parent in the page, so none of them changes the union.
  const Rect all(0, 0, 110, 110);
  struct Case {
    std::optional<std::string_view> focus;
    Rect expected;
  };
  const Case cases[] = {
      {std::nullopt, all},
      {"frame", Rect(5, 6, 30, 40)},  // hidden and turned, still its own rectangle
      {"kid", Rect(1, 2, 3, 4)},      // any layer with that id, even one never linked
      {"flat", all},
      {"nothing", all},
  };
  // A focus with zero width, or one that matches no layer, falls back to the union of the visible
  // roots.
  for (const auto& c : cases) EXPECT_EQ(scene(p, c.focus).bounds, c.expected) << c.focus.value_or("none");
}

TEST(IxaScene, canonicallyEquivalentIdsNameTheSameLayer) {
  // "é" precomposed in the parent, decomposed in the child's parentId and the focus.
  auto s = scene(page(list({
                     R"({"type":"r","x":0,"y":0,"width":8,"height":9,"id":"caf\u00e9"})",
                     layer("kid", R"("parentId":"cafe\u0301")"),
                 })),
                 "cafe\u0301");
  ASSERT_EQ(s.roots.size(), 1u);
  // Compared byte by byte the two spellings differ, and the child would be left out as an orphan.
  EXPECT_EQ(ids(s.roots[0]->children), "kid");
  EXPECT_EQ(s.bounds, Rect(0, 0, 8, 9));
}

TEST(IxaScene, emptyPageKeepsBackgroundAndNullBounds) {
  auto s = scene(page("[]", "#fff"));
  EXPECT_TRUE(s.roots.empty());
  EXPECT_TRUE(s.bounds.isNull());
  EXPECT_EQ(s.skipped, 0u);
  EXPECT_EQ(s.background, "#fff");
}

}  // namespace
}  // namespace zorla
