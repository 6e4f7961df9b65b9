#pragma once
// A clipboard as a list of items, each a list of (MIME type, bytes) in the
// order its owner offered them. The desktop's clipboard holds one item; the
// private board of self-test runs may hold several. Only the first item is
// ever read.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorla {

struct PasteboardEntry {
  std::string type;
  std::string bytes;
  bool operator==(const PasteboardEntry&) const = default;
};

using PasteboardItem = std::vector<PasteboardEntry>;

// What a read of the first item found.
struct PasteboardFirstItem {
  // The types the first item offers, in its order; empty when the board has
  // no item.
  std::vector<std::string> types;
  // For each wanted type the item offers, its bytes: at most limit + 1 of
  // them, so a caller can tell "over the limit" from "exactly the limit". A
  // type whose transfer failed is missing.
  std::vector<PasteboardEntry> read;

  bool empty() const { return types.empty(); }
  bool offers(std::string_view type) const {
    for (const auto& t : types) {
      if (t == type) return true;
    }
    return false;
  }
  // The bytes read for `type`, or none.
  const std::string* bytes(std::string_view type) const {
    for (const auto& entry : read) {
      if (entry.type == type) return &entry.bytes;
    }
    return nullptr;
  }
};

class Pasteboard {
 public:
  virtual ~Pasteboard() = default;
  // Grows by one with every change of the content, by us or by others.
  virtual std::int64_t changeCount() const = 0;
  // The types of the first item, in its order; empty when there is none.
  virtual std::vector<std::string> types() const = 0;
  virtual void clear() = 0;
  // Swaps the whole content for `items` in one step: there is no moment when
  // the board is empty. false when the board refused the new content, which
  // then leaves the old content in place.
  virtual bool replace(std::vector<PasteboardItem> items) = 0;
  // From now on `changed` runs on the main queue after every change of the
  // content, ours or another program's (the board changing owner), never
  // from inside a call of this board. One watcher at a time; an empty
  // function stops watching.
  virtual void watchChanges(std::function<void()> changed) = 0;
  // Reads the wanted types of the first item; `done` runs on the main queue,
  // never from inside this call.
  virtual void readFirstItem(std::vector<std::string> wanted, std::size_t limit,
                             std::function<void(PasteboardFirstItem)> done) = 0;
};

}  // namespace zorla
