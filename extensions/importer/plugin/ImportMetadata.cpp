#include "extensions/importer/plugin/ImportMetadata.h"

#include <exception>
#include <string_view>
#include <type_traits>
#include <utility>

#include "projectmodel/IxaSummary.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla::importer {

namespace {

// Title, description, page names and layer text, empty ones left out, one
// line feed between them.
std::string textContent(const IxaSummary& summary) {
  std::string text;
  bool first = true;
  auto add = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!first) text += '\n';
    text += piece;
    first = false;
  };
  add(summary.title);
  add(summary.details);
  for (const std::string& page : summary.pages) add(page);
  add(summary.text);
  return text;
}

// An attribute ready to hand to the sink: list values already turned into
// the ABI's text records, so writing allocates nothing and cannot fail half-way.
struct Prepared {
  const Attribute* attribute;
  std::vector<ZorlaText> items;
};

std::vector<Prepared> prepare(const std::vector<Attribute>& attributes) {
  std::vector<Prepared> prepared;
  prepared.reserve(attributes.size());
  for (const Attribute& attribute : attributes) {
    Prepared entry{&attribute, {}};
    if (const auto* list = std::get_if<std::vector<std::string>>(&attribute.value)) {
      entry.items.reserve(list->size());
      for (const std::string& item : *list) entry.items.push_back({item.data(), item.size()});
    }
    prepared.push_back(std::move(entry));
  }
  return prepared;
}

void write(ZorlaAttributeSink& sink, const Prepared& entry) {
  const char* key = entry.attribute->key;
  const AttributeValue& value = entry.attribute->value;
  if (const auto* text = std::get_if<std::string>(&value)) {
    sink.setText(sink.context, key, {text->data(), text->size()});
  } else if (std::holds_alternative<std::vector<std::string>>(value)) {
    sink.setTextList(sink.context, key, entry.items.data(), entry.items.size());
  } else if (const auto* number = std::get_if<double>(&value)) {
    sink.setNumber(sink.context, key, *number);
  } else if (const auto* date = std::get_if<IxaDate>(&value)) {
    sink.setDate(sink.context, key, static_cast<std::int64_t>(date->time_since_epoch().count()));
  }
}

}  // namespace

std::vector<Attribute> projectAttributes(const IxaIndexEntry& entry) {
  const IxaSummary& summary = entry.summary;
  std::vector<Attribute> attributes;
  attributes.reserve(9);
  auto add = [&attributes](const char* key, auto&& value) {
    attributes.emplace_back();
    attributes.back().key = key;
    attributes.back().value.template emplace<std::decay_t<decltype(value)>>(std::forward<decltype(value)>(value));
  };
  if (!summary.title.empty()) add(kMDItemTitle, summary.title);
  if (!summary.details.empty()) add(kMDItemDescription, summary.details);
  if (!summary.pages.empty()) add(kMDItemKeywords, summary.pages);
  if (!summary.layers.empty()) add(kMDItemLayerNames, summary.layers);
  if (!summary.fonts.empty()) add(kMDItemFonts, summary.fonts);
  add(kMDItemNumberOfPages, static_cast<double>(entry.pageCount));
  add(kMDItemCreator, std::string("Zorla"));
  if (entry.updated) add(kMDItemContentModificationDate, *entry.updated);
  add(kMDItemTextContent, textContent(summary));
  return attributes;
}

}  // namespace zorla::importer

bool ZorlaImportMetadata(ZorlaAttributeSink* attributes, const char* path) {
  using namespace zorla;
  if (attributes == nullptr || path == nullptr) return false;
  // Nothing may unwind into the host's C frames; an allocation failure is a
  // failed import like any other.
  try {
    auto bytes = ProjectFileSafety::readBounded(path);
    if (!bytes) return false;
    // The index needs no document: one pass over the bytes gives its summary.
    auto indexed = IxaIndexEntry::read(*bytes);
    if (!indexed) return false;
    const std::vector<importer::Attribute> computed = importer::projectAttributes(*indexed);
    const std::vector<importer::Prepared> prepared = importer::prepare(computed);
    for (const importer::Prepared& entry : prepared) importer::write(*attributes, entry);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
