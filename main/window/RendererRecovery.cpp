/*
 * Judges whether a dead page may be reloaded unasked, and whether typing may be missing once it is
 * back.
 */
#include "main/window/RendererRecovery.h"

namespace zorla::RendererRecovery {

bool recordExit(std::vector<std::chrono::nanoseconds>& exits, std::chrono::nanoseconds now) {
  std::erase_if(exits, [now](std::chrono::nanoseconds at) { return now - at >= kWindow; });
  exits.push_back(now);
  // The exit just added counts too: with a limit of 4, the fourth within the window returns false.
  return exits.size() < kLimit;
}

bool mayHaveLostTyping(const LastReport& before, const DocumentState& restored) {
  if (!before.state || before.state->placeholder || restored.placeholder) return false;
  const DocumentState& last = *before.state;
  if (last.menu && last.menu->editing) return true;
  if (before.editedAt && before.exitedAt - *before.editedAt < kRecentEdit) return true;
  if (restored.id != last.id) return true;
  return last.dirty && !restored.dirty;
}

}  // namespace zorla::RendererRecovery
