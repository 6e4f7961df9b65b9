/*
 * Builds project JSON from the inside out: layer gives a complete record, with adjusts any object,
 * and project wraps a finished page. Each call returns a new object and keeps no state, so
 * fixtures can vary one base freely.
 */
#include "main/selftest/SmokeProjects.h"

namespace zorla::SmokeProjects {

json::Object layer(std::string_view id, std::string_view type, std::string_view name, json::Value parent, int x,
                   int y) {
  // The values don't depend on `type`: even a layer that shows no text carries "Base" at size 24.
  return json::Object{
      {"id", id},         {"type", type},        {"name", name},        {"parentId", std::move(parent)},
      {"x", x},           {"y", y},              {"width", 200},        {"height", 100},
      {"rotation", 0},    {"fill", "#e4d8f5"},   {"stroke", ""},        {"strokeWidth", 2},
      {"opacity", 1},     {"radius", 0},         {"visible", true},     {"locked", false},
      {"text", "Base"},   {"fontSize", 24},      {"fontFamily", "Inter"}, {"fontWeight", 400},
      {"textAlign", "left"}, {"lineHeight", 1.3}, {"letterSpacing", 0}, {"path", ""},
      {"points", json::Array{}}, {"image", ""},   {"shadow", false},     {"blur", 0},
      {"layout", "none"}, {"gap", 16},           {"padding", 24},       {"columns", 3},
      {"clip", false},    {"componentId", nullptr}, {"targetId", nullptr}, {"gradient", false},
  };
}

json::Object with(json::Object base, std::initializer_list<std::pair<std::string_view, json::Value>> extra) {
  // Keys apply in order, so the last of a repeated key wins. A nested object or array is replaced
  // whole, not merged: a new "points" drops the old ones.
  for (const auto& [key, value] : extra) base[key] = value;
  return base;
}

// The fixed timestamp makes equal arguments give equal projects.
json::Object project(std::string_view id, std::string_view name, json::Object page) {
  return json::Object{{"format", "tessaron-ui"},
                      {"version", 2},
                      {"id", id},
                      {"name", name},
                      {"updatedAt", "2026-10-31T00:00:00.000Z"},
                      {"colors", json::Array{}},
                      {"pages", json::Array{std::move(page)}}};
}

}  // namespace zorla::SmokeProjects
