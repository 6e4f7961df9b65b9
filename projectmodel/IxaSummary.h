#pragma once
// What a search index needs of a project: names, fonts, text and the layer
// count, every list and the text bounded.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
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

  // Adds raw layer objects, in file order, to a summary's layer names, fonts
  // and text; each reader of project files feeds it what it found.
  class Collector {
   public:
    explicit Collector(IxaSummary& summary) : summary_(summary) {}
    // One layer object's "name", whether its "type" is "text", and its
    // "fontFamily" and "text", each when it is a string.
    void layer(std::optional<std::string_view> name, bool isText, std::optional<std::string_view> family,
               std::optional<std::string_view> text);
    // Whether a later layer's name, font or text can still change the summary.
    bool wantsName() const { return summary_.layers.size() < IxaProject::listLimit; }
    bool wantsFont() const { return summary_.fonts.size() < fontLimit; }
    bool wantsText() const { return textSize_ < IxaProject::textLimit; }

   private:
    IxaSummary& summary_;
    std::unordered_set<std::string> seenLayers_;
    std::unordered_set<std::string> seenFonts_;
    // UTF-8 bytes plus one per piece (see layer()).
    std::size_t textSize_ = 0;
  };
};

}  // namespace zorla
