#include "projectmodel/IxaSummary.h"

#include <algorithm>
#include <unordered_set>

#include "projectmodel/Unicode.h"

namespace zorla {

namespace {

// Appends `text` unless a canonically equivalent text was added before.
void addDistinct(std::vector<std::string>& list, std::unordered_set<std::string>& seen, std::string text) {
  if (seen.insert(unicode::nfc(text)).second) list.push_back(std::move(text));
}

}  // namespace

IxaSummary::IxaSummary(const IxaProject& project) : title(project.name), details(project.description) {
  const std::size_t pageCount = std::min(project.pages.size(), IxaProject::listLimit);
  for (std::size_t i = 0; i < pageCount; ++i) {
    if (!project.pages[i].name.empty()) pages.push_back(project.pages[i].name);
  }

  std::unordered_set<std::string> seenLayers;
  std::unordered_set<std::string> seenFonts;
  // Counts UTF-8 bytes plus one per piece, while each piece is cut by scalars:
  // a piece may carry the total a little past the limit, then nothing follows.
  std::size_t textSize = 0;
  for (const IxaPage& page : project.pages) {
    layerCount += page.nodes.size();
    for (const json::Object& layer : page.nodes) {
      auto name = json::stringMember(layer, "name");
      if (name && !name->empty() && layers.size() < IxaProject::listLimit) {
        addDistinct(layers, seenLayers, IxaProject::clean(*name, IxaProject::nameLimit));
      }
      if (json::stringMember(layer, "type") != "text") continue;
      auto family = json::stringMember(layer, "fontFamily");
      if (family && !family->empty() && fonts.size() < fontLimit) {
        addDistinct(fonts, seenFonts, IxaProject::clean(*family, fontNameLimit));
      }
      auto content = json::stringMember(layer, "text");
      if (textSize < IxaProject::textLimit && content && !content->empty()) {
        std::string piece = IxaProject::clean(*content, IxaProject::textLimit - textSize);
        textSize += piece.size() + 1;
        text += piece;
        text += '\n';
      }
    }
  }
}

IxaSummary IxaProject::summary() const { return IxaSummary(*this); }

}  // namespace zorla
