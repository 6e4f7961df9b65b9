#pragma once
// A pasteboard held in memory: the private board of self-test runs, which
// never touches the desktop's clipboard, and the board of unit tests. It may
// hold several items.
#include <cstdint>
#include <vector>

#include "main/ports/MainQueue.h"
#include "main/ports/Pasteboard.h"

namespace zorla {

class MemoryPasteboard final : public Pasteboard {
 public:
  explicit MemoryPasteboard(MainQueue& queue) : queue_(queue) {}

  std::int64_t changeCount() const override { return changeCount_; }
  std::vector<std::string> types() const override;
  void clear() override;
  bool replace(std::vector<PasteboardItem> items) override;
  void watchChanges(std::function<void()> changed) override { watcher_ = std::move(changed); }
  void readFirstItem(std::vector<std::string> wanted, std::size_t limit,
                     std::function<void(PasteboardFirstItem)> done) override;

  const std::vector<PasteboardItem>& items() const { return items_; }
  // The next replace() is refused, as a desktop clipboard may refuse it.
  void refuseNextWrite() { refuseNext_ = true; }
  // Another program takes the board over with `items`.
  void takenOver(std::vector<PasteboardItem> items);

 private:
  MainQueue& queue_;
  std::vector<PasteboardItem> items_;
  std::int64_t changeCount_ = 0;
  bool refuseNext_ = false;
  std::function<void()> watcher_;

  void changed();
};

}  // namespace zorla
