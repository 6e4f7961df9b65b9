#pragma once
// What the self-test fixtures build their projects from: the layer record,
// every key a layer has at the values a new layer starts with, and the
// project around one page.
#include <initializer_list>
#include <string_view>
#include <utility>

#include "projectmodel/Json.h"

namespace zorla::SmokeProjects {

// A layer of 200 by 100 at (x, y); `parent` is an id or null.
json::Object layer(std::string_view id, std::string_view type, std::string_view name, json::Value parent, int x,
                   int y);

// `base` with the given keys replaced or added.
json::Object with(json::Object base, std::initializer_list<std::pair<std::string_view, json::Value>> extra);

// A version 2 project of one page, with no colours.
json::Object project(std::string_view id, std::string_view name, json::Object page);

}  // namespace zorla::SmokeProjects
