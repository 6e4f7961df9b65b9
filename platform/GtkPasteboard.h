#pragma once
// The desktop clipboard (GdkClipboard of the default display) as a
// Pasteboard. GDK's clipboard holds exactly one item: the first item.
#include <gdk/gdk.h>

#include <cstdint>

#include "main/ports/MainQueue.h"
#include "main/ports/Pasteboard.h"
#include "platform/GRef.h"

namespace zorla {

class GtkPasteboard final : public Pasteboard {
 public:
  // The display does not exist before GTK starts up; it is looked up on use.
  explicit GtkPasteboard(MainQueue& queue) : queue_(queue) {}
  ~GtkPasteboard() override;
  GtkPasteboard(const GtkPasteboard&) = delete;
  GtkPasteboard& operator=(const GtkPasteboard&) = delete;

  std::int64_t changeCount() const override;
  std::vector<std::string> types() const override;
  void clear() override;
  // Only the first item is kept: the desktop clipboard holds one. Its types
  // are offered in the item's order.
  bool replace(std::vector<PasteboardItem> items) override;
  void watchChanges(std::function<void()> changed) override;
  void readFirstItem(std::vector<std::string> wanted, std::size_t limit,
                     std::function<void(PasteboardFirstItem)> done) override;

 private:
  static void onChanged(GdkClipboard*, gpointer self) noexcept;
  GdkClipboard* clipboard() const;

  MainQueue& queue_;
  mutable GRef<GdkClipboard> clipboard_;
  mutable std::int64_t changeCount_ = 0;
  std::function<void()> watcher_;
};

}  // namespace zorla
