#pragma once
// Small project files for the extension tests, and the helpers that run the
// built commands.
#include <string>

#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace zorla::testing {

// A project envelope around the given members (a JSON text without braces,
// such as "\"name\":\"Board\",\"pages\":[]").
inline std::string project(const std::string& members) {
  return R"({"format":"tessaron-ui","version":2,"id":"P1",)" + members + "}";
}

// A page of `count` rectangles, each 10 by 10, in a row.
inline std::string pageOfRectangles(const std::string& id, const std::string& name, int count) {
  std::string nodes;
  for (int i = 0; i < count; ++i) {
    if (i) nodes += ',';
    nodes += R"({"id":"r)" + std::to_string(i) + R"(","type":"rectangle","x":)" + std::to_string(i * 10) +
             R"(,"y":0,"width":10,"height":10,"paints":[{"type":"solid","color":"#3366ff"}]})";
  }
  return R"({"id":")" + id + R"(","name":")" + name + R"(","nodes":[)" + nodes + "]}";
}

}  // namespace zorla::testing
