#pragma once
// The host's attribute dictionary for one imported file. Keys keep the order
// in which they were first set; setting a key again replaces its value in
// place. It hands the plug-in a C sink whose callbacks write into it.
#include <chrono>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "extensions/importer/ImporterAbi.h"
#include "projectmodel/Json.h"

namespace zorla::importer {

class AttributeTable {
 public:
  using Date = std::chrono::sys_time<std::chrono::milliseconds>;
  using Value = std::variant<std::string, std::vector<std::string>, double, Date>;

  struct Entry {
    std::string key;
    Value value;
    bool operator==(const Entry&) const = default;
  };

  AttributeTable() = default;
  AttributeTable(const AttributeTable&) = default;
  AttributeTable& operator=(const AttributeTable&) = default;

  // Text that is not valid UTF-8 has each bad sequence replaced by U+FFFD.
  void set(std::string_view key, Value value);
  const Value* find(std::string_view key) const;
  const std::vector<Entry>& entries() const { return entries_; }
  std::vector<std::string> keys() const;

  // One JSON object in key order; dates as UTC date-times with milliseconds.
  json::Object toJson() const;

  // Callbacks bound to this table; valid while the table lives and is not moved.
  ZorlaAttributeSink sink();

  bool operator==(const AttributeTable&) const = default;

 private:
  std::vector<Entry> entries_;
};

}  // namespace zorla::importer
