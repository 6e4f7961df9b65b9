#pragma once
// When a window's page process dies, the page is loaded again at once, unless
// it died this often within the last minute: then the user is asked first.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "main/window/DocumentState.h"

namespace zorla::RendererRecovery {

inline constexpr std::chrono::seconds kWindow{60};
inline constexpr std::size_t kLimit = 4;

// Drops the exits (uptime stamps, oldest first) that are a full minute or
// more before `now`, then adds `now`. True when fewer than kLimit remain, so
// the page may be reloaded without asking.
bool recordExit(std::vector<std::chrono::nanoseconds>& exits, std::chrono::nanoseconds now);

// The page keeps its document from its own storage, but what was typed in
// the last moments before its process died may not have reached it, and a
// text field's unfinished text never does. The window tells the user so
// once the page is back.
inline constexpr std::string_view kTypingMayBeMissing =
    "The editor stopped unexpectedly and was started again. What you typed in the last few moments may be "
    "missing: check your latest changes.";
// Edits reported this shortly before the process died may not have been kept.
inline constexpr std::chrono::seconds kRecentEdit{2};

// What the page had reported when its process died.
struct LastReport {
  std::optional<DocumentState> state;
  // When the reported revision last changed; none when it never did.
  std::optional<std::chrono::nanoseconds> editedAt;
  std::chrono::nanoseconds exitedAt{0};
};

// Whether the page that came back with `restored` may lack what the user
// did before: a text field was being edited, an edit came within
// kRecentEdit of the exit, or the restored document is another one or has
// lost the unsaved changes the page had reported. A page in safe mode shows
// its stand-in and says so itself.
bool mayHaveLostTyping(const LastReport& before, const DocumentState& restored);

}  // namespace zorla::RendererRecovery
