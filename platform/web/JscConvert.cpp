/*
 * Copies values between a page and native JSON, one tree at a time. Page values are walked
 * recursively under shared budgets for depth, nodes and text, and a failure at any level is
 * returned up through every caller, so no partial tree comes out. In the other direction, a value
 * goes through the engine's JSON reader as a whole unless it holds a long string. In that case its
 * containers are built by hand and the same choice is made again for each child. Finished script
 * calls use the page-to-native path once their error has been ruled out.
 */
#include "platform/web/JscConvert.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "main/bridge/PageError.h"

namespace zorla::JscConvert {

namespace {

struct StrvDeleter {
  void operator()(gchar** p) const noexcept { g_strfreev(p); }
};

// Serves one conversion: the two counters run across the whole tree, while depth travels as an
// argument. The limits are borrowed and must outlive the walk.
struct Walker {
  const Limits& limits;
  std::size_t nodes = 0;
  std::size_t textBytes = 0;

  Error tooLarge() const { return Error::own("The page sent a value too large or too deep to read.", 1); }

  // Property names and string values draw on the same total.
  bool countText(std::size_t bytes) {
    textBytes += bytes;
    return textBytes <= limits.maxTextBytes;
  }

  // nullopt: undefined (or a function, or a symbol).
  Result<std::optional<json::Value>> walk(JSCValue* v, std::size_t depth) {
    // Checked before the value is looked at, which is what ends a cycle. The root has depth 0, so
    // with the default limits depth 128 is still read and depth 129 fails.
    if (++nodes > limits.maxNodes || depth > limits.maxDepth) return tooLarge();
    // Functions are objects to the engine as well, so this test has to come before the object
    // branch.
    if (jsc_value_is_undefined(v) || jsc_value_is_function(v)) return std::optional<json::Value>();
    if (jsc_value_is_null(v)) return std::optional<json::Value>(json::Value(nullptr));
    if (jsc_value_is_boolean(v)) return std::optional<json::Value>(json::Value(bool(jsc_value_to_boolean(v))));
    if (jsc_value_is_number(v)) {
      double d = jsc_value_to_double(v);
      // 3.0 becomes the integer 3, while 2.5 and 1e300 stay floating-point. The range test also
      // keeps the cast to 64 bits defined.
      if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0) {
        return std::optional<json::Value>(json::Value(static_cast<std::int64_t>(d)));
      }
      // NaN and the infinities have no JSON form; JSON.stringify makes them null.
      if (!std::isfinite(d)) return std::optional<json::Value>(json::Value(nullptr));
      return std::optional<json::Value>(json::Value(d));
    }
    if (jsc_value_is_string(v)) {
      // As bytes with their length: a NUL inside the text must not cut it short.
      g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(v);
      gsize n = 0;
      const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &n)) : nullptr;
      if (!countText(n)) return tooLarge();
      return std::optional<json::Value>(json::Value(json::String(data ? data : "", data ? n : 0)));
    }
    if (jsc_value_is_array(v)) {
      auto lengthValue = GRef<JSCValue>::adopt(jsc_value_object_get_property(v, "length"));
      double length = lengthValue ? jsc_value_to_double(lengthValue.get()) : 0;
      // The negated test also catches NaN. The bound comes before the reserve, so a sparse array
      // with a huge length fails without allocating.
      if (!(length >= 0) || length > double(limits.maxNodes)) return tooLarge();
      json::Array out;
      out.reserve(static_cast<std::size_t>(length));
      for (guint i = 0; i < static_cast<guint>(length); ++i) {
        auto item = GRef<JSCValue>::adopt(jsc_value_object_get_property_at_index(v, i));
        auto converted = walk(item.get(), depth + 1);
        if (!converted) return converted.error();
        // Undefined becomes null to keep later items at their index: [1, undefined, 3] gives [1,
        // null, 3].
        out.emplace_back(converted->value_or(json::Value(nullptr)));
      }
      return std::optional<json::Value>(json::Value(std::move(out)));
    }
    if (jsc_value_is_object(v)) {
      json::Object out;
      std::unique_ptr<gchar*, StrvDeleter> names(jsc_value_object_enumerate_properties(v));
      for (gchar** name = names.get(); name && *name; ++name) {
        std::size_t n = std::strlen(*name);
        if (!countText(n)) return tooLarge();
        auto item = GRef<JSCValue>::adopt(jsc_value_object_get_property(v, *name));
        auto converted = walk(item.get(), depth + 1);
        if (!converted) return converted.error();
        // An undefined member is dropped: {a: undefined, b: 1} gives {b: 1}.
        if (converted.value()) out[std::string_view(*name, n)] = std::move(**converted);
      }
      return std::optional<json::Value>(json::Value(std::move(out)));
    }
    // Reached by values of no kind tested above, such as symbols.
    return std::optional<json::Value>();
  }
};

}  // namespace

Result<std::optional<json::Value>> toJson(JSCValue* value, const Limits& limits) {
  if (!value) return std::optional<json::Value>();
  Walker walker{limits};
  return walker.walk(value, 0);
}

namespace {

// Strings this long reach the page as they are. Everything else goes through
// the engine's JSON reader, which builds many small values far faster than
// values made one at a time (2,000 font entries: 1-2 ms against 13), but a
// project's text would be escaped, read and copied again (a 3.9 MB project:
// 16-23 ms of the window's thread against 1-2).
constexpr std::size_t kTextAsIs = 64 * 1024;

// Stops at the first string of 65,536 bytes or more; keys are not measured.
bool holdsLongText(const json::Value& value) {
  if (const auto* text = value.if_string()) return text->size() >= kTextAsIs;
  if (const auto* array = value.if_array()) {
    for (const auto& item : *array) {
      if (holdsLongText(item)) return true;
    }
  }
  if (const auto* object = value.if_object()) {
    for (const auto& member : *object) {
      if (holdsLongText(member.value())) return true;
    }
  }
  return false;
}

// Never returns an empty reference, which lets callers use the result unchecked.
GRef<JSCValue> readAsJson(JSCContext* context, const json::Value& value) {
  std::string text = json::serialize(value);
  auto converted = GRef<JSCValue>::adopt(jsc_value_new_from_json(context, text.c_str()));
  if (!converted) converted = GRef<JSCValue>::adopt(jsc_value_new_null(context));
  return converted;
}

}  // namespace

GRef<JSCValue> toJsc(JSCContext* context, const json::Value& value) {
  if (value.is_null()) return GRef<JSCValue>::adopt(jsc_value_new_null(context));
  // For an object with a short name and a 4 MB text, the object is built below, the name goes
  // through JSON and the text is passed as bytes.
  if (!holdsLongText(value)) return readAsJson(context, value);
  if (const auto* text = value.if_string()) {
    // Read during the call only: the engine copies it.
    g_autoptr(GBytes) bytes = g_bytes_new_static(text->data(), text->size());
    return GRef<JSCValue>::adopt(jsc_value_new_string_from_bytes(context, bytes));
  }
  if (const auto* array = value.if_array()) {
    GPtrArray* items = g_ptr_array_new_with_free_func(g_object_unref);
    for (const auto& item : *array) {
      auto converted = toJsc(context, item);
      // The array releases one reference per item when freed, so it needs its own beside the one
      // that ends with this iteration.
      g_ptr_array_add(items, g_object_ref(converted.get()));
    }
    auto made = GRef<JSCValue>::adopt(jsc_value_new_array_from_garray(context, items));
    g_ptr_array_unref(items);
    return made;
  }
  auto made = GRef<JSCValue>::adopt(jsc_value_new_object(context, nullptr, nullptr));
  // Must be an object here: a long text was found, and strings and arrays have already returned.
  for (const auto& member : value.get_object()) {
    auto converted = toJsc(context, member.value());
    jsc_value_object_set_property(made.get(), std::string(member.key()).c_str(), converted.get());
  }
  return made;
}

Result<std::optional<json::Value>> scriptResult(JSCValue* value, GError* error) {
  if (error) {
    // Copied before the error that owns the text is freed.
    std::string message = error->message ? error->message : "The page script failed";
    g_error_free(error);
    return pageScriptError(std::move(message));
  }
  return toJson(value);
}

}  // namespace zorla::JscConvert
