/*
 * Keeps a count of live instances per factory id behind one mutex. The plug-in's factory adds to
 * it before constructing an instance, the final Release takes one away, and the host reads it
 * before closing the library.
 */
#include "extensions/importer/plugin/PlugInRegistry.h"

#include <algorithm>
#include <cassert>
#include <mutex>
#include <utility>
#include <vector>

namespace zorla::importer::registry {

namespace {

// One plug-in registers one or two factories, so a vector beats a map.
struct Registry {
  std::mutex mutex;
  std::vector<std::pair<ZorlaUUIDBytes, std::uint32_t>> counts;

  // Takes no lock itself, so the caller must hold the mutex for as long as it uses the iterator.
  auto find(const ZorlaUUIDBytes& id) {
    return std::find_if(counts.begin(), counts.end(), [&](const auto& entry) { return entry.first == id; });
  }
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void addInstanceForFactory(const ZorlaUUIDBytes& factoryId) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.find(factoryId); it != r.counts.end()) {
    ++it->second;
  } else {
    // If growing the vector throws, the existing counts stay as they were.
    r.counts.emplace_back(factoryId, 1);
  }
}

void removeInstanceForFactory(const ZorlaUUIDBytes& factoryId) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.find(factoryId);
  assert(it != r.counts.end() && it->second > 0);
  if (it == r.counts.end()) return;
  // A count of 2 drops to 1 and stays; a count of 1 reaches 0 and its entry goes, so stored counts
  // are at least 1.
  if (--it->second == 0) r.counts.erase(it);
}

std::uint32_t instanceCount(const ZorlaUUIDBytes& factoryId) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.find(factoryId);
  return it == r.counts.end() ? 0 : it->second;
}

}  // namespace zorla::importer::registry
