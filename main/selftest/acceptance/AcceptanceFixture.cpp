// The acceptance fixture: one page with two frames side by side, the first
// holding a red card and a text, from which most groups start.
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SmokeProjects.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"

namespace zorla {

// Builds the document that the acceptance groups load and returns it as JSON text. Groups vary it
// through the edit callback, then through extra page members and extra project members, applied in
// that order. Other groups depend on its layer ids, node order, sizes and red fill.
std::string SelfTestRun::acceptanceDocument(std::string_view id, std::string_view name, json::Object extra,
                                       json::Object pageExtra, const std::function<void(json::Array&)>& edit) {
  using SmokeProjects::layer;
  using SmokeProjects::with;
  // Keep the order, as edit callbacks reach nodes by position. Nodes with a parent name it by id
  // and still use page coordinates.
  json::Array nodes{
      with(layer("accept-frame", "frame", "Frame one", nullptr, 100, 100), {{"width", 200}, {"height", 160}}),
      with(layer("accept-rect", "rectangle", "Card", "accept-frame", 120, 120),
           {{"width", 120}, {"height", 80}, {"fill", "#ff0000"}}),
      with(layer("accept-text", "text", "Label", "accept-frame", 120, 210), {{"width", 160}, {"height", 32}}),
      with(layer("accept-frame-2", "frame", "Frame two", nullptr, 400, 100), {{"width", 200}, {"height", 160}}),
  };
  // Must run before the nodes are moved into the page; an empty callback is skipped.
  if (edit) edit(nodes);
  json::Object page{{"id", std::string(id) + "-page"},
                    {"name", "Artwork"},
                    {"nodes", std::move(nodes)},
                    {"comments", json::Array{}}};
  // Extras replace members of the same name, so a "nodes" entry here would discard the edited
  // ones.
  for (auto& [key, value] : pageExtra) page[key] = std::move(value);
  auto project = SmokeProjects::project(id, name, std::move(page));
  for (auto& [key, value] : extra) project[key] = std::move(value);
  return Studio::json(project);
}

}  // namespace zorla
