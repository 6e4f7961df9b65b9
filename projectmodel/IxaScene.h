#pragma once
// A page turned into drawable trees of nodes, within a layer budget that all
// pages of one drawing share.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Geometry.h"
#include "projectmodel/IxaNode.h"
#include "projectmodel/IxaProject.h"

namespace zorla {

struct IxaScene {
  // Layer objects one drawing (a cover, or every page of one document) examines.
  static constexpr std::size_t layerBudget = 20000;
  // Link depth: nodes at this depth keep no children.
  static constexpr std::size_t maxDepth = 128;

  // Visible top-level nodes in file order.
  std::vector<IxaNodePtr> roots;
  std::optional<std::string> background;
  // Page coordinates; null when there is nothing to show.
  Rect bounds;
  // Layer objects not turned into nodes: unusable ones and those over budget.
  std::size_t skipped = 0;

  IxaScene() = default;
  // Examines at most `budget` layer objects of the page and lowers `budget` by
  // the page's layer count (not below 0). With a `focus` id naming a node of
  // positive size, the bounds are that node's own rectangle.
  IxaScene(const IxaPage& page, std::optional<std::string_view> focus, std::size_t& budget);
};

}  // namespace zorla
