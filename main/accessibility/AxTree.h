#pragma once
// What the accessibility probe reads: the applications on the accessibility
// bus, their elements, and the trees that web processes serve under their own
// bus names. Elements are handles the implementation hands out; reads never
// throw, a failed one carries its error code.
#include <cstddef>
#include <string>
#include <vector>

namespace zorla {

using AxNode = std::size_t;

struct AxRole {
  // The accessibility library's role number, and its name where the element
  // gave one (web processes answer with an empty name).
  int number = 0;
  std::string name;
};

struct AxChildren {
  int error = 0;
  std::vector<AxNode> nodes;
};

struct AxApplication {
  AxNode node = 0;
  long pid = 0;
  // The connection that serves the application's elements.
  std::string owner;
};

struct AxApplications {
  int error = 0;
  std::vector<AxApplication> applications;
};

// The root of a tree a web process serves on its own: not a child of any
// application, found under the process's bus name.
struct AxPageRoot {
  AxNode node = 0;
  std::string busName;
  std::string owner;
};

class AxTree {
 public:
  virtual ~AxTree() = default;
  virtual AxApplications applications() = 0;
  virtual AxRole role(AxNode node) = 0;
  virtual std::string name(AxNode node) = 0;
  virtual AxChildren children(AxNode node) = 0;
  // The accessibility library's name for a role number.
  virtual std::string roleName(int number) = 0;
  virtual std::vector<AxPageRoot> pageRoots() = 0;
};

}  // namespace zorla
