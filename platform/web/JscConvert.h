#pragma once
// Values across the page boundary. Page values become our JSON values with
// Booleans, integers and floating-point numbers kept apart (a number that is
// a whole number within ±2^53 is an integer). Conversion is bounded: nesting,
// node count and text size all have limits, so a page cannot make the native
// side walk without end (posted values may even contain cycles).
#include <jsc/jsc.h>

#include <optional>

#include "platform/GRef.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla::JscConvert {

struct Limits {
  std::size_t maxDepth = 128;
  std::size_t maxNodes = 1'000'000;
  // Generous enough for the largest payload the bridge accepts (150,000,000
  // bytes of save data), which the receiving code then checks itself.
  std::size_t maxTextBytes = 256u * 1024u * 1024u;
};

// nullopt for undefined; functions and symbols count as undefined (left out
// of objects, null inside arrays, like JSON.stringify).
Result<std::optional<json::Value>> toJson(JSCValue* value, const Limits& limits = {});

// What a page script call finished with: its value, or the page's error
// (which this takes and frees).
Result<std::optional<json::Value>> scriptResult(JSCValue* value, GError* error);

// A page value in `context` for a reply.
GRef<JSCValue> toJsc(JSCContext* context, const json::Value& value);

}  // namespace zorla::JscConvert
