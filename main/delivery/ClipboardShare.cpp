/*
 * Keeps the offered file's folder and the watch on the board in step: offer notes the change count
 * after its own write, changed compares later counts with it, and a different count or destruction
 * ends the watch and removes the folder.
 */
#include "main/delivery/ClipboardShare.h"

#include <utility>

#include "main/delivery/ShareFolder.h"
#include "main/delivery/SharedFileCopy.h"

namespace zorla {

ClipboardShare::ClipboardShare(Pasteboard& board) : board_(board), self_(std::make_shared<ClipboardShare*>(this)) {}

ClipboardShare::~ClipboardShare() {
  if (folder_) board_.watchChanges(nullptr);
  removeFolder();
}

bool ClipboardShare::offer(const std::filesystem::path& file) {
  if (!board_.replace({SharedFileCopy::item(file)})) return false;
  // A second file from the same folder keeps it; removing it would delete the file just offered.
  if (folder_ != file.parent_path()) removeFolder();
  folder_ = file.parent_path();
  offeredAt_ = board_.changeCount();
  std::weak_ptr<ClipboardShare*> weak = self_;
  board_.watchChanges([weak] {
    if (auto self = weak.lock()) (*self)->changed();
  });
  return true;
}

void ClipboardShare::changed() {
  // Our own write is a change too; only a later one means the file is no
  // longer offered.
  if (!folder_ || board_.changeCount() == offeredAt_) return;
  board_.watchChanges(nullptr);
  removeFolder();
}

void ClipboardShare::removeFolder() {
  if (folder_) ShareFolder::remove(*folder_);
  folder_.reset();
}

}  // namespace zorla
