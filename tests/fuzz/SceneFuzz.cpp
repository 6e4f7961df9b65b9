// Scenes are built from whatever a project file holds: every page of a parsed
// project goes through one shared budget, as a preview document does, and the
// scenes and the summary must keep their limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

#include "projectmodel/IxaScene.h"
#include "projectmodel/IxaSummary.h"

namespace {
void require(bool condition) {
  if (!condition) std::abort();
}

bool finite(const zorla::Affine& m) { return m.isFinite(); }

void walk(const zorla::IxaNode& node, const zorla::IxaNode* parent, std::size_t depth,
          std::unordered_set<const zorla::IxaNode*>& seen) {
  require(depth <= zorla::IxaScene::maxDepth);
  require(seen.insert(&node).second);
  require(node.width >= 0 && node.height >= 0);
  require(std::abs(node.x) <= zorla::IxaNode::coordinateLimit && std::abs(node.rotation) <= zorla::IxaNode::coordinateLimit);
  require(finite(node.matrix(parent)));
  if (depth == zorla::IxaScene::maxDepth) require(node.children.empty());
  for (const auto& child : node.children) walk(*child, &node, depth + 1, seen);
}

void checkScene(const zorla::IxaScene& scene, std::size_t layers) {
  require(scene.skipped <= layers);
  if (!scene.bounds.isNull()) {
    require(std::isfinite(scene.bounds.x()) && std::isfinite(scene.bounds.y()) &&
            std::isfinite(scene.bounds.width()) && std::isfinite(scene.bounds.height()));
  } else {
    require(scene.roots.empty());
  }
  std::unordered_set<const zorla::IxaNode*> seen;
  for (const auto& root : scene.roots) {
    require(root->visible());
    walk(*root, nullptr, 0, seen);
  }
  require(seen.size() + scene.skipped <= layers);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto project = zorla::IxaProject::parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!project) return 0;

  std::size_t budget = zorla::IxaScene::layerBudget;
  std::size_t total = 0;
  for (const auto& page : project->pages) {
    const std::size_t before = budget;
    zorla::IxaScene scene(page, project->coverFrame, budget);
    checkScene(scene, page.nodes.size());
    require(budget == (before > page.nodes.size() ? before - page.nodes.size() : 0));
    total += page.nodes.size();
  }

  const zorla::IxaSummary summary = project->summary();
  require(summary.layerCount == total);
  require(summary.layers.size() <= zorla::IxaProject::listLimit);
  require(summary.fonts.size() <= zorla::IxaSummary::fontLimit);
  require(summary.pages.size() <= project->pages.size());
  // Each piece is cut by scalars before the byte total is checked, so the text
  // can pass the limit by at most three bytes per scalar of its last piece.
  require(summary.text.size() <= 4 * zorla::IxaProject::textLimit + 1);
  return 0;
}
