#include "main/bridge/PageScript.h"

#include "main/studio/Studio.h"

namespace zorla::PageScript {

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
    std::string literal = Studio::json(member.value());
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
  return "return await (async (" + names + ") => {\n" + std::string(body) + "\n})(" + values + ");";
}

}  // namespace zorla::PageScript
