/*
 * Keeps the board's items in memory and raises a count at each change. The watcher and the result
 * of a read are handed to the queue, not called directly from the method that caused them.
 */
#include "main/clipboard/MemoryPasteboard.h"

#include <utility>

namespace zorla {

std::vector<std::string> MemoryPasteboard::types() const {
  std::vector<std::string> out;
  if (items_.empty()) return out;
  for (const auto& entry : items_.front()) out.push_back(entry.type);
  return out;
}

void MemoryPasteboard::clear() {
  items_.clear();
  changed();
}

bool MemoryPasteboard::replace(std::vector<PasteboardItem> items) {
  // The refusal is used up here, and the items and the count stay as they were.
  if (std::exchange(refuseNext_, false)) return false;
  items_ = std::move(items);
  changed();
  return true;
}

void MemoryPasteboard::takenOver(std::vector<PasteboardItem> items) {
  items_ = std::move(items);
  changed();
}

void MemoryPasteboard::changed() {
  ++changeCount_;
  if (watcher_) queue_.post(watcher_);
}

void MemoryPasteboard::readFirstItem(std::vector<std::string> wanted, std::size_t limit,
                                     std::function<void(PasteboardFirstItem)> done) {
  PasteboardFirstItem found;
  found.types = types();
  if (!items_.empty()) {
    for (const auto& type : wanted) {
      for (const auto& entry : items_.front()) {
        if (entry.type != type) continue;
        // One byte past the limit shows that the entry is too large without copying the rest: a
        // limit of 10 gives 11 bytes of 50.
        found.read.push_back({type, entry.bytes.substr(0, limit + 1)});
        break;
      }
    }
  }
  queue_.post([done = std::move(done), found = std::move(found)]() mutable { done(std::move(found)); });
}

}  // namespace zorla
