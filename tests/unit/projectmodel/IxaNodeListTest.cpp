/*
 * Checks that a scene's nodes can still read their layer objects after the page they came from is
 * destroyed or changed. Both tests build a scene from a page, disturb that page, then read the
 * layers again through the nodes' raw objects.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "projectmodel/IxaProject.h"
#include "projectmodel/IxaScene.h"
#include "support/JsonText.h"

namespace zorla {
namespace {

using testing::object;

// Nodes read their layer objects in place: the scene must keep them alive
// after the project that held them is gone (as a thumbnail's drawing does).
TEST(IxaNodeList, scenesKeepTheirLayersAfterTheProjectIsGone) {
  // Declared outside the inner block so that the scene outlives the project, which is destroyed at
  // the closing brace before the first read.
  std::optional<IxaScene> scene;
  {
    auto project = IxaProject::parse(R"({"format":"tessaron-ui","version":2,"id":"p","pages":[{"nodes":[
        {"id":"f","type":"rectangle","x":0,"y":0,"width":10,"height":10,"fill":"#ff0000"},
        {"id":"c","parentId":"f","type":"text","text":"Hello","x":1,"y":1,"width":8,"height":8}]}]})");
    ASSERT_TRUE(project.ok());
    std::size_t budget = IxaScene::layerBudget;
    scene.emplace(project->pages[0], std::nullopt, budget);
  }
  ASSERT_EQ(scene->roots.size(), 1u);
  EXPECT_EQ(json::stringMember(scene->roots[0]->raw, "fill"), "#ff0000");
  ASSERT_EQ(scene->roots[0]->children.size(), 1u);
  EXPECT_EQ(json::stringMember(scene->roots[0]->children[0]->raw, "text"), "Hello");
}

TEST(IxaNodeList, changingASharedListLeavesItsSharersAlone) {
  IxaPage page;
  page.nodes.push_back(object(R"({"id":"a","type":"rectangle","x":0,"y":0,"width":1,"height":1})"));
  std::size_t budget = IxaScene::layerBudget;
  const IxaScene scene(page, std::nullopt, budget);
  IxaPage copy = page;
  copy.nodes.push_back(object(R"({"id":"b","type":"rectangle","x":0,"y":0,"width":1,"height":1})"));
  // The scene was built from this list and the copy started from it. Clearing it must leave the
  // scene with a, and the copy with a and b; a change made in place would reach them too.
  page.nodes.clear();

  EXPECT_TRUE(page.nodes.empty());
  ASSERT_EQ(copy.nodes.size(), 2u);
  EXPECT_EQ(json::stringMember(copy.nodes[0], "id"), "a");
  ASSERT_EQ(scene.roots.size(), 1u);
  EXPECT_EQ(json::stringMember(scene.roots[0]->raw, "id"), "a");
}

}  // namespace
}  // namespace zorla
