#pragma once
// A window's two background duties, run by the application's one-second
// timer (LiveTimer): noticing when another program rewrites the saved project
// (and handing a valid copy to the page), and keeping the live-context
// sidecar up to date while the user shares the window with local tools. Also
// the switch for sharing and its consent sheet. Owned by its window; main
// thread only.
#include <string_view>

#include "main/live/LiveHost.h"
#include "main/live/LiveState.h"

namespace zorla {

class WindowLive {
 public:
  explicit WindowLive(LiveHost& host) : host_(host) {}
  WindowLive(const WindowLive&) = delete;
  WindowLive& operator=(const WindowLive&) = delete;

  LiveState& state() { return live_; }
  const LiveState& state() const { return live_; }

  // The timer calls liveTick once a second: syncSavedFile, then publishLive.
  void liveTick();
  void syncSavedFile();
  void publishLive();
  // Shows `text` in the page.
  void externalNotice(std::string_view text);
  // Turns sharing off, or asks for consent and turns it on.
  void toggleLiveContext();
  // Shown (a background tab is hidden) and not minimised: only then does the
  // sidecar get a screenshot.
  bool liveVisible() const;

 private:
  LiveHost& host_;
  LiveState live_;
  LivePublishing livePublishing_;
};

}  // namespace zorla
