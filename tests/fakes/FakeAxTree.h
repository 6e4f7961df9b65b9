#pragma once
// An accessibility tree built by the test: elements with a role number, an
// optional role name, a name and children; applications and the page roots
// web processes serve on their own bus names. Counts the reads it answers.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "main/accessibility/AxTree.h"

namespace zorla::testing {

class FakeAxTree final : public AxTree {
 public:
  // Role numbers as the accessibility library numbers them.
  static constexpr int kFiller = 20;
  static constexpr int kFrame = 23;
  static constexpr int kPushButton = 43;
  static constexpr int kPanel = 39;
  static constexpr int kScrollPane = 49;
  static constexpr int kDocumentWeb = 95;

  struct Element {
    AxRole role;
    std::string name;
    std::vector<AxNode> children;
    int childrenError = 0;
  };

  // An element whose role name is given (the toolkit's own elements).
  AxNode named(int role, std::string roleName, std::string name) {
    elements_.push_back(Element{AxRole{role, std::move(roleName)}, std::move(name), {}, 0});
    return elements_.size() - 1;
  }
  // An element that answers with its role number only (a web process's).
  AxNode numbered(int role, std::string name) { return named(role, "", std::move(name)); }
  AxNode under(AxNode parent, AxNode child) {
    elements_.at(parent).children.push_back(child);
    return child;
  }
  Element& element(AxNode node) { return elements_.at(node); }

  AxApplications listed;
  std::vector<AxPageRoot> roots;
  int reads = 0;

  AxApplications applications() override { return listed; }
  AxRole role(AxNode node) override { return elements_.at(node).role; }
  std::string name(AxNode node) override { return elements_.at(node).name; }
  AxChildren children(AxNode node) override {
    ++reads;
    const auto& element = elements_.at(node);
    if (element.childrenError != 0) return AxChildren{element.childrenError, {}};
    return AxChildren{0, element.children};
  }
  std::string roleName(int number) override {
    static const std::map<int, std::string> names{{kFiller, "filler"},          {kFrame, "frame"},
                                                  {kPanel, "panel"},            {kPushButton, "push button"},
                                                  {kScrollPane, "scroll pane"}, {kDocumentWeb, "document web"}};
    auto found = names.find(number);
    return found == names.end() ? "unknown" : found->second;
  }
  std::vector<AxPageRoot> pageRoots() override { return roots; }

 private:
  std::vector<Element> elements_;
};

}  // namespace zorla::testing
