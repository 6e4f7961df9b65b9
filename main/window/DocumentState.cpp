/*
 * Turns the JSON a page reports into a DocumentState with its nested MenuState. The id, name,
 * revision and dirty flag are required, and one bad value among them refuses the report. The menu,
 * placeholder and appearance are optional, and a bad value there costs only that field.
 */
#include "main/window/DocumentState.h"

namespace zorla {

const std::set<std::string, std::less<>>& checkableCommands() {
  // The transparent comparison lets contains take a string_view without building a string.
  static const std::set<std::string, std::less<>> ids{
      "grid",           "snap",          "rulers",           "outlines",
      "frame-names",    "section-names", "canvas-scrollbars", "overview-minimap",
      "live-context-blocked"};
  return ids;
}

std::optional<MenuState> MenuState::from(const json::Value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const auto& o = value->get_object();
  MenuState m;
  for (auto [key, field] : {std::pair{"undo", &m.undo}, std::pair{"redo", &m.redo},
                            std::pair{"selection", &m.selection}, std::pair{"editing", &m.editing}}) {
    auto b = json::boolMember(o, key);
    if (!b) return std::nullopt;
    *field = *b;
  }
  // Absent keeps false, but a value that is present and not a boolean invalidates the whole menu
  // state.
  if (const auto* dialog = json::member(o, "dialog")) {
    auto b = json::boolean(*dialog);
    if (!b) return std::nullopt;
    m.dialog = *b;
  }
  const auto* checked = json::arrayMember(o, "checked");
  // The limit counts array entries before the set merges duplicates: "grid" sent 16 times gives a
  // set of one, sent 17 times it is refused. An empty array is valid, a missing one is not.
  if (!checked || checked->size() > kMaxChecked) return std::nullopt;
  for (const auto& entry : *checked) {
    if (!entry.is_string()) return std::nullopt;
    std::string_view id(entry.get_string().data(), entry.get_string().size());
    if (!checkableCommands().contains(id)) return std::nullopt;
    m.checked.emplace(id);
  }
  return m;
}

namespace {

std::optional<Appearance::Mode> appearanceNamed(std::optional<std::string_view> name) {
  // An empty optional equals none of these names, so a missing appearance ends as nullopt.
  if (name == "system") return Appearance::Mode::system;
  if (name == "light") return Appearance::Mode::light;
  if (name == "dark") return Appearance::Mode::dark;
  return std::nullopt;
}

}  // namespace

std::optional<DocumentState> DocumentState::from(const json::Value& value) {
  const auto* o = value.if_object();
  if (!o) return std::nullopt;
  DocumentState s;
  auto id = json::stringMember(*o, "id");
  // The id must not be empty, while an empty name is accepted and shown as "Untitled" by
  // DocumentWindow::apply.
  if (!id || id->empty() || id->size() > kMaxIdBytes) return std::nullopt;
  auto name = json::stringMember(*o, "name");
  if (!name || name->size() > kMaxNameBytes) return std::nullopt;
  const auto* revision = json::member(*o, "revision");
  auto rev = revision ? json::integer(*revision) : std::nullopt;
  if (!rev || *rev < 0) return std::nullopt;
  auto dirty = json::boolMember(*o, "dirty");
  if (!dirty) return std::nullopt;
  s.id = std::string(*id);
  s.name = std::string(*name);
  s.revision = *rev;
  s.dirty = *dirty;
  s.menu = MenuState::from(json::member(*o, "menu"));
  s.placeholder = json::boolMember(*o, "placeholder").value_or(false);
  s.appearance = appearanceNamed(json::stringMember(*o, "appearance"));
  return s;
}

}  // namespace zorla
