/*
 * Reads the list from the defaults on each use, so no second copy here can drift from the store.
 * Noting a file reads the list, puts the file in front and writes everything back; entries that
 * were passed over in reading are thereby gone from the store too.
 */
#include "main/files/RecentProjectList.h"

#include <algorithm>

namespace zorla {

std::vector<std::filesystem::path> RecentProjectList::documents() const {
  std::vector<std::filesystem::path> files;
  auto value = store_.value(kKey);
  const auto* array = value ? value->if_array() : nullptr;
  if (!array) return files;
  for (const auto& entry : *array) {
    // Counts the entries kept, so those passed over do not use up places.
    if (files.size() == kMaxEntries) break;
    const auto* text = entry.if_string();
    if (!text || text->empty()) continue;
    std::filesystem::path file(std::string(text->data(), text->size()));
    if (!file.is_absolute() || std::find(files.begin(), files.end(), file) != files.end()) continue;
    files.push_back(std::move(file));
  }
  return files;
}

void RecentProjectList::note(const std::filesystem::path& file) {
  // The desktop gets the path as given, even a relative one, which this list then leaves out.
  if (desktop_) desktop_->note(file);
  std::filesystem::path entry = file.lexically_normal();
  if (!entry.is_absolute()) return;
  auto files = documents();
  // Removed before it is inserted, so each path stays in once: noting b in [a, b] gives [b, a].
  std::erase(files, entry);
  files.insert(files.begin(), std::move(entry));
  if (files.size() > kMaxEntries) files.resize(kMaxEntries);
  store(files);
}

void RecentProjectList::clear() { store({}); }

void RecentProjectList::store(const std::vector<std::filesystem::path>& files) {
  json::Array texts;
  for (const auto& f : files) texts.emplace_back(f.string());
  // A list that could not be written is still right in memory; the next
  // change writes it again.
  (void)store_.set(kKey, std::move(texts));
}

}  // namespace zorla
