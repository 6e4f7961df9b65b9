#pragma once
// Clipboard content as the page and other programs offer it, for tests.
#include <string>
#include <string_view>
#include <vector>

#include "main/clipboard/NodePasteboard.h"
#include "projectmodel/Json.h"

namespace zorla::testing {

// Envelope text with `pages` pages of `layersPerPage` empty layer objects each.
inline std::string clipboardEnvelope(int pages = 1, int layersPerPage = 1) {
  json::Array pageList;
  for (int p = 0; p < pages; ++p) {
    json::Array layers;
    for (int n = 0; n < layersPerPage; ++n) layers.emplace_back(json::Object{});
    pageList.emplace_back(json::Object{{"id", "page-" + std::to_string(p)}, {"nodes", std::move(layers)}});
  }
  return json::serialize(json::Object{{"format", "zorla-clipboard"},
                                      {"version", 1},
                                      {"project", json::Object{{"format", "tessaron-ui"}, {"pages", std::move(pageList)}}},
                                      {"roots", json::Array{"layer-1"}}});
}

// What the page hands over for a layer copy.
inline json::Object layerCopy(std::string text = "Layer") {
  return json::Object{{"nodes", clipboardEnvelope()}, {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
                      {"text", std::move(text)}};
}

// One item with one type, as another program might offer it.
inline std::vector<PasteboardItem> oneItem(std::string_view type, std::string bytes) {
  return {PasteboardItem{{std::string(type), std::move(bytes)}}};
}

}  // namespace zorla::testing
