/*
 * Turns a page call with named arguments into the text of one script function. withArguments
 * checks each name and value, then writes the names as parameters and the values as JSON literals
 * of an immediate call.
 */
#include "main/bridge/PageScript.h"

#include <algorithm>
#include <cmath>

#include "projectmodel/Utf8.h"

namespace zorla::PageScript {

namespace {
// What a strict JSON writer refuses: non-finite numbers and text that is not UTF-8.
bool encodable(const json::Value& value) {
  switch (value.kind()) {
    case boost::json::kind::double_: return std::isfinite(value.get_double());
    case boost::json::kind::string: {
      const auto& s = value.get_string();
      return utf8::isValid(std::string_view(s.data(), s.size()));
    }
    case boost::json::kind::array:
      return std::all_of(value.get_array().begin(), value.get_array().end(), encodable);
    case boost::json::kind::object:
      return std::all_of(value.get_object().begin(), value.get_object().end(), [](const auto& member) {
        return utf8::isValid(member.key()) && encodable(member.value());
      });
    default: return true;
  }
}
}  // namespace

std::string literal(const json::Value& value) {
  // A real null gives the same text, so a caller that must notice a refusal has to look at the
  // value as well, as withArguments does.
  if (!encodable(value)) return "null";
  return json::serialize(value);
}

bool isIdentifier(std::string_view name) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

Result<std::string> withArguments(std::string_view body, const json::Object& arguments) {
  if (arguments.empty()) return std::string(body);
  std::string names;
  std::string values;
  for (const auto& member : arguments) {
    std::string_view name = member.key();
    if (!isIdentifier(name)) return Error::own("A page call argument needs a script name.", 1);
    std::string literal = PageScript::literal(member.value());
    if (literal == "null" && !member.value().is_null()) {
      return Error::own("A page call argument has no JSON form.", 2);
    }
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += name;
    values += literal;
  }
  // With a = 1 and b = "x" the text opens with (async (a, b) => { and ends with })(1, "x"); around
  // the body. The line break after the body keeps a line comment at its end from swallowing the
  // closing brace.
  return "return await (async (" + names + ") => {\n" + std::string(body) + "\n})(" + values + ");";
}

}  // namespace zorla::PageScript
