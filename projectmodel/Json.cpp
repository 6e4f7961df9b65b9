/*
 * Turns Boost.JSON's parse errors into Results and its members into pointers, views and optionals.
 * All parses run through parseWith() with the same options. The typed accessors give one answer,
 * null or nullopt, for both a missing key and a wrong type. Their pointers and views reach into
 * the object, so they hold only while it is alive and unchanged. Boost's src.hpp carries the
 * library's implementation and belongs in exactly one source file of a program.
 */
#include "projectmodel/Json.h"

#include <boost/json/src.hpp>
#include <cmath>

namespace zorla::json {

Error scalarTopLevel() { return Error::json("top-level value is neither an object nor an array"); }

boost::json::parse_options parseOptions(std::size_t maxDepth) {
  boost::json::parse_options options;
  // Deeper nesting fails the parse, so no parsed value is nested more than maxDepth levels.
  options.max_depth = maxDepth;
  options.allow_comments = false;
  options.allow_trailing_commas = false;
  options.allow_invalid_utf8 = false;
  return options;
}

namespace {
Result<Value> parseWith(std::string_view text, std::size_t maxDepth, bool allowScalar,
                        boost::json::storage_ptr storage = {}) {
  boost::system::error_code ec;
  Value value = boost::json::parse(text, ec, std::move(storage), parseOptions(maxDepth));
  // Must come before the type test: a failed parse yields null, which would then be reported as a
  // top-level scalar.
  if (ec) return Error::json(ec.message());
  if (!allowScalar && !value.is_object() && !value.is_array()) {
    return scalarTopLevel();
  }
  return value;
}
}  // namespace

Result<Value> parse(std::string_view text, std::size_t maxDepth) { return parseWith(text, maxDepth, false); }
Result<Value> parseFragment(std::string_view text, std::size_t maxDepth) { return parseWith(text, maxDepth, true); }
Result<Value> parse(std::string_view text, std::size_t maxDepth, boost::json::storage_ptr storage) {
  return parseWith(text, maxDepth, false, std::move(storage));
}

std::string serialize(const Value& value) { return boost::json::serialize(value); }

// A member holding JSON null gives a pointer to a null value; only a missing key gives nullptr.
const Value* member(const Object& object, std::string_view key) { return object.if_contains(key); }

const Object* objectMember(const Object& object, std::string_view key) {
  const Value* v = object.if_contains(key);
  return v ? v->if_object() : nullptr;
}

const Array* arrayMember(const Object& object, std::string_view key) {
  const Value* v = object.if_contains(key);
  return v ? v->if_array() : nullptr;
}

std::optional<std::string_view> stringMember(const Object& object, std::string_view key) {
  const Value* v = object.if_contains(key);
  if (!v || !v->is_string()) return std::nullopt;
  const String& s = v->get_string();
  return std::string_view(s.data(), s.size());
}

std::optional<double> number(const Value& value) {
  switch (value.kind()) {
    // Integers past 2^53 may round: 9007199254740993 becomes 9007199254740992.
    case boost::json::kind::int64: return static_cast<double>(value.get_int64());
    case boost::json::kind::uint64: return static_cast<double>(value.get_uint64());
    case boost::json::kind::double_: return value.get_double();
    default: return std::nullopt;
  }
}

std::optional<double> numberMember(const Object& object, std::string_view key) {
  const Value* v = object.if_contains(key);
  return v ? number(*v) : std::nullopt;
}

std::optional<bool> boolean(const Value& value) {
  if (!value.is_bool()) return std::nullopt;
  return value.get_bool();
}

std::optional<bool> boolMember(const Object& object, std::string_view key) {
  const Value* v = object.if_contains(key);
  return v ? boolean(*v) : std::nullopt;
}

std::optional<std::int64_t> integer(const Value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64: return value.get_int64();
    case boost::json::kind::uint64:
      // The parser uses uint64 only above INT64_MAX, but values built in code may hold smaller
      // ones, which still convert.
      if (value.get_uint64() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(value.get_uint64());
    case boost::json::kind::double_: {
      double d = value.get_double();
      // The bounds lie just inside the int64 range, as casting a double beyond it is undefined.
      // 2.0 equals its truncation and gives 2; 1.5 truncates to 1 and gives nothing.
      if (!std::isfinite(d) || std::trunc(d) != d || d < -9.2e18 || d > 9.2e18) return std::nullopt;
      return static_cast<std::int64_t>(d);
    }
    default: return std::nullopt;
  }
}

// Compares as integers, not doubles, so large neighbours that would round to the same double stay
// distinct.
bool numberEquals(const Value& value, std::int64_t n) {
  auto i = integer(value);
  return i && *i == n;
}

}  // namespace zorla::json
