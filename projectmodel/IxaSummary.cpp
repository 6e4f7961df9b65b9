#include "projectmodel/IxaSummary.h"

#include <algorithm>

#include "projectmodel/Unicode.h"

namespace zorla {

namespace {

// Appends `text` unless a canonically equivalent text was added before.
void addDistinct(std::vector<std::string>& list, std::unordered_set<std::string>& seen, std::string text) {
  if (seen.insert(unicode::nfc(text)).second) list.push_back(std::move(text));
}

}  // namespace

void IxaSummary::Collector::layer(std::optional<std::string_view> name, bool isText,
                                  std::optional<std::string_view> family, std::optional<std::string_view> text) {
  if (name && !name->empty() && wantsName()) {
    addDistinct(summary_.layers, seenLayers_, IxaProject::clean(*name, IxaProject::nameLimit));
  }
  if (!isText) return;
  if (family && !family->empty() && wantsFont()) {
    addDistinct(summary_.fonts, seenFonts_, IxaProject::clean(*family, fontNameLimit));
  }
  // Counts UTF-8 bytes plus one per piece, while each piece is cut by scalars:
  // a piece may carry the total a little past the limit, then nothing follows.
  if (wantsText() && text && !text->empty()) {
    std::string piece = IxaProject::clean(*text, IxaProject::textLimit - textSize_);
    textSize_ += piece.size() + 1;
    summary_.text += piece;
    summary_.text += '\n';
  }
}

IxaSummary::IxaSummary(const IxaProject& project) : title(project.name), details(project.description) {
  const std::size_t pageCount = std::min(project.pages.size(), IxaProject::listLimit);
  for (std::size_t i = 0; i < pageCount; ++i) {
    if (!project.pages[i].name.empty()) pages.push_back(project.pages[i].name);
  }

  Collector collector(*this);
  for (const IxaPage& page : project.pages) {
    layerCount += page.nodes.size();
    for (const json::Object& layer : page.nodes) {
      collector.layer(json::stringMember(layer, "name"), json::stringMember(layer, "type") == "text",
                      json::stringMember(layer, "fontFamily"), json::stringMember(layer, "text"));
    }
  }
}

IxaSummary IxaProject::summary() const { return IxaSummary(*this); }

}  // namespace zorla
