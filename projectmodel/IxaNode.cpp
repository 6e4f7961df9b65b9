/*
 * Builds nodes from JSON objects and computes their placement. make() is the gate: it returns null
 * unless the type and the four geometry members are usable, and otherwise creates a node that
 * shares ownership of its JSON object. The visibility and flip flags are looked up in that object
 * on each call, and matrix() combines the flips with the stored geometry.
 */
#include "projectmodel/IxaNode.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace zorla {

// `raw` refers to the object rawOwner_ holds, so rawOwner_ must be declared before it in the
// class.
IxaNode::IxaNode(std::shared_ptr<const json::Object> raw_, std::string type_, double x_, double y_, double width_,
                 double height_, double rotation_)
    : rawOwner_(std::move(raw_)),
      raw(*rawOwner_),
      type(std::move(type_)),
      x(x_),
      y(y_),
      width(width_),
      height(height_),
      rotation(rotation_) {}

std::optional<double> IxaNode::number(const json::Value* value) {
  if (!value) return std::nullopt;
  auto n = json::number(*value);
  // An unusable number is treated as absent: it rejects the node for a required member, but for
  // rotation gives 0.
  if (!n || !std::isfinite(*n) || std::abs(*n) > coordinateLimit) return std::nullopt;
  return n;
}

std::optional<double> IxaNode::number(const json::Object& object, std::string_view key) {
  return number(json::member(object, key));
}

std::shared_ptr<IxaNode> IxaNode::make(json::Object raw) {
  return make(std::make_shared<const json::Object>(std::move(raw)));
}

std::shared_ptr<IxaNode> IxaNode::make(std::shared_ptr<const json::Object> owned) {
  if (!owned) return nullptr;
  const json::Object& raw = *owned;
  auto type = json::stringMember(raw, "type");
  if (!type) return nullptr;
  auto x = number(raw, "x");
  auto y = number(raw, "y");
  auto width = number(raw, "width");
  auto height = number(raw, "height");
  if (!x || !y || !width || !height || *width < 0 || *height < 0) return nullptr;
  double rotation = number(raw, "rotation").value_or(0);
  std::string typeText(*type);
  return std::make_shared<IxaNode>(std::move(owned), std::move(typeText), *x, *y, *width, *height, rotation);
}

bool IxaNode::visible() const { return json::boolMember(raw, "visible").value_or(true); }
bool IxaNode::flipX() const { return json::boolMember(raw, "flipX") == true; }
bool IxaNode::flipY() const { return json::boolMember(raw, "flipY") == true; }

Affine IxaNode::matrix(const IxaNode* parent) const {
  double sinT;
  double cosT;
  // Quarter turns are exact, so rotated boxes keep crisp edges.
  const double quarters = rotation / 90;
  if (quarters == std::floor(quarters)) {
    static constexpr double kSin[4] = {0, 1, 0, -1};
    static constexpr double kCos[4] = {1, 0, -1, 0};
    // Brings negative turns into 0 to 3: -90 degrees is -1 quarter, which becomes 3.
    const auto q = static_cast<std::size_t>(((static_cast<long long>(quarters) % 4) + 4) % 4);
    sinT = kSin[q];
    cosT = kCos[q];
  } else {
    const double theta = rotation * std::numbers::pi / 180;
    sinT = std::sin(theta);
    cosT = std::cos(theta);
  }
  const double sx = flipX() ? -1 : 1;
  const double sy = flipY() ? -1 : 1;
  const double cx = width / 2;
  const double cy = height / 2;
  const double px = parent ? parent->x : 0;
  const double py = parent ? parent->y : 0;
  Affine m;
  m.a = cosT * sx;
  m.b = sinT * sx;
  m.c = -sinT * sy;
  m.d = cosT * sy;
  // Flips, then rotates, about the centre, which stays in place. A 4 by 2 box at (10, 10) turned
  // by 90 degrees gets tx = 13 and ty = 9, and its centre (2, 1) still lands on (12, 11).
  m.tx = x - px + cx - m.a * cx - m.c * cy;
  m.ty = y - py + cy - m.b * cx - m.d * cy;
  return m;
}

}  // namespace zorla
