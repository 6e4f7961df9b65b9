#include "projectmodel/IxaScene.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "projectmodel/TextLines.h"
#include "projectmodel/Unicode.h"

namespace zorla {

namespace {

struct Entry {
  std::shared_ptr<IxaNode> node;
  // The layer's id in canonical (NFC) form, when it has one: ids that are
  // canonically equivalent name the same layer.
  std::optional<std::string> key;
};

class Linker {
 public:
  explicit Linker(std::unordered_map<std::string, std::vector<Entry>>& lists) : lists_(lists) {}

  void link(const Entry& entry, std::size_t depth) {
    if (depth >= IxaScene::maxDepth || !entry.key) return;
    auto it = lists_.find(*entry.key);
    if (it == lists_.end()) return;
    std::vector<const Entry*> taken;
    for (const Entry& child : it->second) {
      // A node hangs under the first parent that claims it; this also cuts
      // chains of ids that loop back on themselves.
      if (!placed_.insert(child.node.get()).second) continue;
      entry.node->children.push_back(child.node);
      taken.push_back(&child);
    }
    for (const Entry* child : taken) link(*child, depth + 1);
  }

 private:
  std::unordered_map<std::string, std::vector<Entry>>& lists_;
  std::unordered_set<const IxaNode*> placed_;
};

}  // namespace

IxaScene::IxaScene(const IxaPage& page, std::optional<std::string_view> focus, std::size_t& budget)
    : background(page.background) {
  std::unordered_map<std::string, std::shared_ptr<IxaNode>> byId;
  std::unordered_map<std::string, std::vector<Entry>> childLists;
  std::vector<Entry> candidates;

  const std::size_t count = page.nodes.size();
  const std::size_t examined = std::min(budget, count);
  // Nodes read their layer objects in place and keep the page's list alive.
  const std::shared_ptr<const IxaNodeList::Objects> objects = page.nodes.shared();
  for (std::size_t i = 0; i < examined; ++i) {
    auto node = IxaNode::make(std::shared_ptr<const json::Object>(objects, &(*objects)[i]));
    if (!node) {
      ++skipped;
      continue;
    }
    Entry entry{node, std::nullopt};
    if (auto id = json::stringMember(node->raw, "id")) {
      entry.key = unicode::nfc(*id);
      byId[*entry.key] = node;
    }
    if (auto parent = json::stringMember(node->raw, "parentId")) {
      childLists[unicode::nfc(*parent)].push_back(std::move(entry));
    } else {
      candidates.push_back(std::move(entry));
    }
  }
  skipped += count - examined;
  budget = budget > count ? budget - count : 0;

  Linker linker(childLists);
  for (const Entry& candidate : candidates) linker.link(candidate, 0);

  for (const Entry& candidate : candidates) {
    if (!candidate.node->visible()) continue;
    // A text's lines may reach below its box; they are drawn whole.
    const IxaNode& node = *candidate.node;
    bounds = bounds.united(Rect(0, 0, node.width, textlines::drawnHeight(node)).applying(node.matrix(nullptr)));
    roots.push_back(candidate.node);
  }

  if (focus) {
    auto it = byId.find(unicode::nfc(*focus));
    if (it != byId.end() && it->second->width > 0 && it->second->height > 0) {
      const IxaNode& f = *it->second;
      bounds = Rect(f.x, f.y, f.width, f.height);
    }
  }
}

}  // namespace zorla
