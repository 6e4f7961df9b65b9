#pragma once
// A JSON object from its text, for tests that build layers and projects
// inline; a text that is not an object fails the test and gives {}.
#include <gtest/gtest.h>

#include <string_view>

#include "projectmodel/Json.h"

namespace zorla::testing {

inline json::Object object(std::string_view text) {
  auto parsed = json::parse(text);
  EXPECT_TRUE(parsed.ok() && parsed->is_object()) << text;
  return parsed.ok() && parsed->is_object() ? parsed->get_object() : json::Object();
}

}  // namespace zorla::testing
