#pragma once
// The one JSON facade of the project: Boost.JSON with an explicit nesting
// limit, strict UTF-8, last duplicate key wins, and typed accessors that never
// take a Boolean for a number or a number for a Boolean.
#include <boost/json.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::json {

using Value = boost::json::value;
using Object = boost::json::object;
using Array = boost::json::array;
using String = boost::json::string;

inline constexpr std::size_t kDefaultMaxDepth = 512;

// A document whose top level is an object or an array; a top-level scalar, a
// syntax error or invalid UTF-8 is Error::json.
Result<Value> parse(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth);
// The same, allocating the value from `storage` (see JsonArena.h).
Result<Value> parse(std::string_view text, std::size_t maxDepth, boost::json::storage_ptr storage);
// parse()'s error for a document whose top level is a scalar.
Error scalarTopLevel();
// The reader options every parse above uses: strict JSON, strict UTF-8.
boost::json::parse_options parseOptions(std::size_t maxDepth);
// Any JSON value, scalars included.
Result<Value> parseFragment(std::string_view text, std::size_t maxDepth = kDefaultMaxDepth);

// Compact text of a value.
std::string serialize(const Value& value);

const Value* member(const Object& object, std::string_view key);
const Object* objectMember(const Object& object, std::string_view key);
const Array* arrayMember(const Object& object, std::string_view key);
std::optional<std::string_view> stringMember(const Object& object, std::string_view key);

// A JSON number (integer or float) as a double; Booleans and everything else: nullopt.
std::optional<double> number(const Value& value);
std::optional<double> numberMember(const Object& object, std::string_view key);
// A JSON Boolean; numbers and everything else: nullopt.
std::optional<bool> boolean(const Value& value);
std::optional<bool> boolMember(const Object& object, std::string_view key);
// A number whose value is exactly the integer n (1 and 1.0 both match 1; true does not).
bool numberEquals(const Value& value, std::int64_t n);
// A number that is an exact integer within int64 (1.0 counts, 1.5 does not).
std::optional<std::int64_t> integer(const Value& value);

}  // namespace zorla::json
