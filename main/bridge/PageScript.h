#pragma once
// Page calls with named arguments. The web view passes only numbers, strings
// and dictionaries as call arguments, so every argument travels as a JSON
// literal instead: the body runs inside an async arrow function whose
// parameters carry the names, and JSON is valid script syntax for every value
// we send. The page's own globals (JSON.parse and the like) play no part.
#include <string>
#include <string_view>

#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla::PageScript {

// A script name: letters, digits, "_" and "$", not starting with a digit.
bool isIdentifier(std::string_view name);

// JSON text of any value, scalars included; "null" for one a strict JSON
// writer refuses (a non-finite number, text that is not UTF-8). Never fails.
std::string literal(const json::Value& value);

// The body of an async function that runs `body` with `arguments` bound by
// name. Fails when a name is not an identifier or a value has no JSON form
// (a non-finite number, text that is not UTF-8).
Result<std::string> withArguments(std::string_view body, const json::Object& arguments);

}  // namespace zorla::PageScript
