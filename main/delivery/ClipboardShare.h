#pragma once
// A shared file put on the clipboard (the share picker's Copy). A file
// manager pastes it by reading the file when the person pastes, which may be
// long after the window that shared it has closed: so its private folder is
// kept while the clipboard still offers it, and removed when the clipboard
// changes hands, when another file is put there, or when this ends (quit).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "main/ports/Pasteboard.h"

namespace zorla {

class ClipboardShare {
 public:
  explicit ClipboardShare(Pasteboard& board);
  // Removes the folder still kept.
  ~ClipboardShare();
  ClipboardShare(const ClipboardShare&) = delete;
  ClipboardShare& operator=(const ClipboardShare&) = delete;

  // Puts `file` on the board as a copied file and takes over its folder
  // (the file's parent). false when the board refused it: then nothing is
  // taken and the folder kept before stays.
  bool offer(const std::filesystem::path& file);
  // The folder kept for the clipboard, if any.
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

 private:
  void changed();
  void removeFolder();

  Pasteboard& board_;
  std::optional<std::filesystem::path> folder_;
  // The board's change count right after our file went on it.
  std::int64_t offeredAt_ = 0;
  // Lets a change already queued find out that this is gone.
  std::shared_ptr<ClipboardShare*> self_;
};

}  // namespace zorla
