#pragma once
// One layer object of a page with its geometry checked. Nodes are shared by
// identity: a scene links each node under at most one parent.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Geometry.h"
#include "projectmodel/Json.h"

namespace zorla {

class IxaNode;
using IxaNodePtr = std::shared_ptr<const IxaNode>;

class IxaNode {
 public:
  // Largest absolute value of a geometry number.
  static constexpr double coordinateLimit = 10'000'000;

  // Nothing when "type" is not a string or "x", "y", "width", "height" are not
  // all geometry numbers with a width and height of at least 0.
  static std::shared_ptr<IxaNode> make(json::Object raw);
  // The same for a layer object read in place, which `raw` keeps alive (a
  // page's list shares its objects this way, see IxaNodeList).
  static std::shared_ptr<IxaNode> make(std::shared_ptr<const json::Object> raw);

  // A JSON number (never a Boolean) that is finite and within ±coordinateLimit.
  static std::optional<double> number(const json::Value* value);
  static std::optional<double> number(const json::Object& object, std::string_view key);
  // number() of this node's raw key.
  std::optional<double> number(std::string_view key) const { return number(raw, key); }

 private:
  std::shared_ptr<const json::Object> rawOwner_;

 public:
  const json::Object& raw;
  std::string type;
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  // Clockwise degrees about the centre.
  double rotation = 0;
  // Bottom to top; set only while the scene links it.
  std::vector<IxaNodePtr> children;

  // Only the Boolean false hides a layer.
  bool visible() const;
  // Only the Boolean true mirrors.
  bool flipX() const;
  bool flipY() const;

  // From this node's local coordinates to its parent's (to page coordinates
  // without a parent): mirrored about the centre, rotated about the centre,
  // then placed at (x, y) relative to the parent's (x, y).
  Affine matrix(const IxaNode* parent = nullptr) const;
  // (0, 0, width, height) in local coordinates.
  Rect bounds() const { return Rect(0, 0, width, height); }

  IxaNode(std::shared_ptr<const json::Object> raw, std::string type, double x, double y, double width,
          double height, double rotation);
};

}  // namespace zorla
