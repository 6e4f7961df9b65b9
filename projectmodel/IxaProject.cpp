/*
 * Builds a project from file bytes, strict about the envelope and lenient about the rest. parse()
 * checks size, JSON, format, version, id and pages in turn, and the first failure ends it; after
 * that, a missing or mistyped field falls back to a default or stays empty. parsePage() moves
 * layer objects out of the parsed document, so a page can be taken apart only once. Names and the
 * description pass through clean(), while page and cover ids are copied as they stand.
 */
#include "projectmodel/IxaProject.h"

#include <algorithm>
#include <utility>

#include "projectmodel/Iso8601.h"
#include "projectmodel/JsonArena.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

constexpr std::string_view kFormat = "tessaron-ui";

// The fallback covers a missing or non-string member, not an empty string. The view may point into
// the object, so callers copy it at once.
std::string_view stringOr(const json::Object& object, std::string_view key, std::string_view fallback) {
  return json::stringMember(object, key).value_or(fallback);
}

// True for an empty array, so a project without pages is accepted.
bool allObjects(const json::Array& array) {
  return std::all_of(array.begin(), array.end(), [](const json::Value& v) { return v.is_object(); });
}

// Takes the page object apart; its nodes are moved out, not copied.
IxaPage parsePage(json::Object& page) {
  IxaPage result;
  if (const json::Object* background = json::objectMember(page, "background")) {
    // Only the Boolean false hides the background; a missing or non-Boolean "visible" reads as
    // nullopt and still shows it.
    if (json::boolMember(*background, "visible") != std::optional<bool>(false)) {
      if (auto color = json::stringMember(*background, "color")) result.background = std::string(*color);
    }
  }
  result.id = std::string(stringOr(page, "id", ""));
  result.name = IxaProject::clean(stringOr(page, "name", ""), IxaProject::nameLimit);
  // One element that is not an object leaves the page with no layers at all, whereas in the pages
  // array it refuses the file.
  if (json::Value* nodes = page.if_contains("nodes"); nodes && nodes->is_array() && allObjects(nodes->get_array())) {
    json::Array& array = nodes->get_array();
    IxaNodeList::Objects objects;
    objects.reserve(array.size());
    for (json::Value& node : array) objects.push_back(std::move(node.get_object()));
    result.nodes = IxaNodeList(std::move(objects));
  }
  return result;
}

}  // namespace

Result<IxaProject> IxaProject::parse(std::string_view data) {
  // An oversize file is refused before the parser sees a byte of it.
  if (data.size() > maxFileBytes) return IxaError::invalid();

  // The nodes stay in the project, so the whole document lives in one arena.
  auto parsed = json::parse(data, json::kDefaultMaxDepth, json::makeArena(data.size()));
  if (!parsed) return parsed.error();
  json::Object* rootObject = parsed->if_object();
  if (!rootObject) return IxaError::invalid();
  json::Object& root = *rootObject;

  if (json::stringMember(root, "format") != std::optional<std::string_view>(kFormat)) return IxaError::invalid();

  const json::Value* version = json::member(root, "version");
  // 1, 1.0 and 2 pass; 1.5, true and "1" do not.
  if (!version || !(json::numberEquals(*version, 1) || json::numberEquals(*version, 2))) {
    return IxaError::invalid();
  }

  const auto id = json::stringMember(root, "id");
  if (!id || id->empty() || id->size() > maxIdBytes) return IxaError::invalid();

  json::Value* pagesValue = root.if_contains("pages");
  // Every page is checked here, even those past pageLimit that are dropped below: of 600 pages 512
  // are kept, yet a non-object in last place refuses the file.
  if (!pagesValue || !pagesValue->is_array() || !allObjects(pagesValue->get_array())) return IxaError::invalid();

  IxaProject project;
  project.name = clean(stringOr(root, "name", ""), nameLimit);
  project.description = clean(stringOr(root, "description", ""), descriptionLimit);
  project.workspace = std::string(stringOr(root, "workspace", "design"));
  if (auto updated = json::stringMember(root, "updatedAt")) project.updated = iso8601::parse(*updated);

  json::Array& pages = pagesValue->get_array();
  const std::size_t count = std::min(pages.size(), pageLimit);
  project.pages.reserve(count);
  for (std::size_t i = 0; i < count; ++i) project.pages.push_back(parsePage(pages[i].get_object()));

  if (const json::Object* cover = json::objectMember(root, "fileCover")) {
    if (auto page = json::stringMember(*cover, "pageId")) project.coverPage = std::string(*page);
    if (auto frame = json::stringMember(*cover, "frameId")) project.coverFrame = std::string(*frame);
  }
  return project;
}

std::string IxaProject::clean(std::string_view text, std::size_t limit) {
  std::string out;
  if (limit == 0) return out;
  // A UTF-8 scalar takes at most 4 bytes, so the kept text never outgrows this.
  out.reserve(std::min(text.size(), limit * 4));
  std::size_t kept = 0;
  // Dropped scalars and invalid sequences do not count towards the limit: with limit 2, the
  // scalars "a", U+0001, "b", "c" give "ab".
  while (!text.empty() && kept < limit) {
    const utf8::Decoded d = utf8::decode(text);
    if (d.valid) {
      const char32_t c = d.scalar;
      const bool keep = c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && (c < 0x7F || c > 0x9F));
      if (keep) {
        out.append(text.data(), d.length);
        ++kept;
      }
    }
    text.remove_prefix(d.length);
  }
  return out;
}

}  // namespace zorla
