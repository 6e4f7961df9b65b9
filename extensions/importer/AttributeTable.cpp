/*
 * Collects named attributes from a plug-in through C callbacks and turns them into JSON. sink()
 * hands out the callbacks with the table's address as context; each callback copies its arguments
 * and passes them to set(), which repairs text and stores the entry. Entries are searched one by
 * one and keep the order in which their keys first came. toJson() then picks a JSON form for each
 * kind of value.
 */
#include "extensions/importer/AttributeTable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "projectmodel/Iso8601.h"
#include "projectmodel/Utf8.h"

namespace zorla::importer {

namespace {

// Valid text is copied as it is; otherwise each piece that does not decode becomes U+FFFD and the
// rest is kept. The loop ends because each step removes the length that decode() reports, which
// must therefore never be 0.
std::string validText(std::string_view text) {
  if (utf8::isValid(text)) return std::string(text);
  std::string repaired;
  repaired.reserve(text.size());
  while (!text.empty()) {
    const utf8::Decoded d = utf8::decode(text);
    utf8::append(repaired, d.valid ? d.scalar : U'\uFFFD');
    text.remove_prefix(d.length);
  }
  return repaired;
}

// Null data counts as empty text whatever the length says, so the length is never used with a null
// pointer.
std::string_view view(ZorlaText text) {
  if (text.data == nullptr) return {};
  return {text.data, text.length};
}

AttributeTable& tableOf(void* context) { return *static_cast<AttributeTable*>(context); }

// Trampolines for the plug-in. A key the plug-in fails to name is ignored.
// They are noexcept: running out of memory here ends the process instead of
// unwinding through the plug-in's frames.
void setText(void* context, const char* key, ZorlaText value) noexcept {
  if (key == nullptr) return;
  tableOf(context).set(key, std::string(view(value)));
}

void setTextList(void* context, const char* key, const ZorlaText* items, size_t count) noexcept {
  // A null list is accepted when its count is 0 and stores an empty list; with any other count the
  // call is ignored.
  if (key == nullptr || (items == nullptr && count != 0)) return;
  std::vector<std::string> list;
  list.reserve(count);
  for (size_t i = 0; i < count; ++i) list.emplace_back(view(items[i]));
  tableOf(context).set(key, std::move(list));
}

void setNumber(void* context, const char* key, double value) noexcept {
  if (key == nullptr) return;
  tableOf(context).set(key, value);
}

void setDate(void* context, const char* key, int64_t milliseconds) noexcept {
  if (key == nullptr) return;
  tableOf(context).set(key, AttributeTable::Date(std::chrono::milliseconds(milliseconds)));
}

}  // namespace

// Keys are repaired before they are compared, so two keys broken in different ways can end up as
// the same entry. Setting a key again replaces its value, even with another kind, and keeps its
// place.
void AttributeTable::set(std::string_view key, Value value) {
  if (auto* text = std::get_if<std::string>(&value)) {
    *text = validText(*text);
  } else if (auto* list = std::get_if<std::vector<std::string>>(&value)) {
    for (std::string& item : *list) item = validText(item);
  }
  std::string name = validText(key);
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == name; });
  if (it != entries_.end()) {
    it->value = std::move(value);
  } else {
    entries_.push_back({std::move(name), std::move(value)});
  }
}

// The key is compared as given, without repair. The result points into the table, so a later set()
// of the same key changes what it shows.
const AttributeTable::Value* AttributeTable::find(std::string_view key) const {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
  return it == entries_.end() ? nullptr : &it->value;
}

std::vector<std::string> AttributeTable::keys() const {
  std::vector<std::string> result;
  result.reserve(entries_.size());
  for (const Entry& e : entries_) result.push_back(e.key);
  return result;
}

json::Object AttributeTable::toJson() const {
  json::Object object;
  for (const Entry& e : entries_) {
    json::Value value;
    if (const auto* text = std::get_if<std::string>(&e.value)) {
      value = json::String(*text);
    } else if (const auto* list = std::get_if<std::vector<std::string>>(&e.value)) {
      json::Array array;
      for (const std::string& item : *list) array.emplace_back(json::String(item));
      value = std::move(array);
    } else if (const auto* number = std::get_if<double>(&e.value)) {
      // Counts print as integers ("3", not "3E0").
      constexpr double kExactLimit = 9007199254740992.0;  // 2^53
      // JSON has no infinity or NaN, so these become null.
      if (!std::isfinite(*number)) {
        value = nullptr;
      } else if (std::trunc(*number) == *number && std::fabs(*number) <= kExactLimit) {
        value = static_cast<std::int64_t>(*number);
      } else {
        value = *number;
      }
    } else if (const auto* date = std::get_if<Date>(&e.value)) {
      value = json::String(iso8601::format(*date));
    }
    object.insert_or_assign(e.key, std::move(value));
  }
  return object;
}

// The sink holds a plain pointer to this table, so the table must stay alive and in place for as
// long as the plug-in may call it.
ZorlaAttributeSink AttributeTable::sink() {
  return ZorlaAttributeSink{this, &setText, &setTextList, &setNumber, &setDate};
}

}  // namespace zorla::importer
