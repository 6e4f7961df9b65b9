/*
 * Turns the two JSON menu tables into typed rows and groups, then lays out one menu from them. The
 * file readers fetch size-limited text and hand it to the parsers, which share one string-array
 * check and give up the whole table on a wrong type. The layout step works on parsed results
 * alone, so it touches no file and keeps no state between calls.
 */
#include "main/menus/MenuTables.h"

#include <algorithm>
#include <set>

#include "projectmodel/BoundedFile.h"
#include "projectmodel/Json.h"

namespace zorla::MenuTables {

namespace {

// Strings only: anything else spoils the table that holds it.
bool stringArray(const json::Value& value, std::vector<std::string>* out) {
  const auto* array = value.if_array();
  if (!array) return false;
  for (const auto& element : *array) {
    const auto* text = element.if_string();
    if (!text) return false;
    if (out) out->emplace_back(text->data(), text->size());
  }
  return true;
}

std::string readTable(const std::filesystem::path& file) {
  const BoundedFile::Limit limit{kMaxTableBytes, Error::own("The menu table is not a regular file.", 1),
                                 Error::own("The menu table is too large.", 2)};
  auto text = BoundedFile::read(file, limit);
  // The read error is dropped here, so callers get an empty result without a reason.
  return text ? std::move(text.value()) : std::string();
}

}  // namespace

std::vector<CommandRow> parseCommands(std::string_view text) {
  auto parsed = json::parse(text, kMaxDepth);
  if (!parsed) return {};
  const auto* rows = parsed->if_array();
  if (!rows) return {};
  std::vector<CommandRow> result;
  for (const auto& row : *rows) {
    std::vector<std::string> cells;
    // A cell that is not a string also discards the rows already collected, whereas a row of
    // strings with the wrong count loses only itself.
    if (!stringArray(row, &cells)) return {};
    if (cells.size() != 4) continue;
    result.push_back(CommandRow{std::move(cells[0]), std::move(cells[1]), std::move(cells[2]), std::move(cells[3])});
  }
  return result;
}

Order parseOrder(std::string_view text) {
  auto parsed = json::parse(text, kMaxDepth);
  if (!parsed) return {};
  const auto* menus = parsed->if_object();
  if (!menus) return {};
  Order order;
  for (const auto& [name, value] : *menus) {
    const auto* groups = value.if_array();
    if (!groups) return {};
    std::vector<Group> list;
    for (const auto& group : *groups) {
      Group ids;
      if (!stringArray(group, &ids)) return {};
      list.push_back(std::move(ids));
    }
    order[std::string(name)] = std::move(list);
  }
  return order;
}

std::vector<CommandRow> readCommands(const std::filesystem::path& file) { return parseCommands(readTable(file)); }

Order readOrder(const std::filesystem::path& file) { return parseOrder(readTable(file)); }

std::vector<std::vector<CommandRow>> place(const std::vector<CommandRow>& rows, std::string_view menu,
                                           const Order& order) {
  std::vector<const CommandRow*> menuRows;
  for (const auto& row : rows) {
    // These point into `rows`, which stays unchanged during the call; chosen rows are copied out
    // below.
    if (row.menu == menu && row.id != kSkippedId) menuRows.push_back(&row);
  }
  std::vector<Group> groups;
  if (auto found = order.find(menu); found != order.end()) groups = found->second;
  Group all;
  for (const auto* row : menuRows) all.push_back(row->id);
  // The catch-all group goes last, so rows the order leaves out still appear. With rows a, b, c
  // and groups [c, x], [a], the result is [c], [a], [b]: x has no row, and a and c are already
  // placed.
  groups.push_back(std::move(all));

  std::set<std::string, std::less<>> placed;
  std::vector<std::vector<CommandRow>> result;
  for (const auto& group : groups) {
    // Built against the ids of earlier groups only, then placed as a whole.
    std::vector<CommandRow> taken;
    for (const auto& id : group) {
      if (placed.contains(id)) continue;
      auto row = std::find_if(menuRows.begin(), menuRows.end(), [&](const CommandRow* r) { return r->id == id; });
      if (row != menuRows.end()) taken.push_back(**row);
    }
    if (taken.empty()) continue;
    for (const auto& row : taken) placed.insert(row.id);
    result.push_back(std::move(taken));
  }
  return result;
}

}  // namespace zorla::MenuTables
