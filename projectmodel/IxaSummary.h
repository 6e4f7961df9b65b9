#pragma once
// What a search index needs of a project: names, fonts, text and the layer
// count, every list and the text bounded.
#include <cstddef>
#include <string>
#include <vector>

#include "projectmodel/IxaProject.h"

namespace zorla {

struct IxaSummary {
  static constexpr std::size_t fontLimit = 64;
  static constexpr std::size_t fontNameLimit = 128;

  std::string title;
  std::string details;
  // Non-empty names of the first listLimit pages, repeats kept.
  std::vector<std::string> pages;
  // Distinct cleaned layer names (canonically equivalent texts count once),
  // first-seen order, at most listLimit.
  std::vector<std::string> layers;
  // Distinct cleaned font families of text layers, at most fontLimit.
  std::vector<std::string> fonts;
  // Each text layer's text followed by a line feed, until textLimit UTF-8
  // bytes (plus one per piece) have been reached.
  std::string text;
  // Every layer object of every kept page, valid node or not.
  std::size_t layerCount = 0;

  IxaSummary() = default;
  explicit IxaSummary(const IxaProject& project);
};

}  // namespace zorla
