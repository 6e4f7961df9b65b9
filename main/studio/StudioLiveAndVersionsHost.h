/*
 * Adapts Studio to two narrow interfaces, so the live timer and the Revert To menu work without
 * depending on Studio itself. One object serves both, and queue() comes from the timer's side.
 */
#pragma once
// What the live timer and Revert To reach of the application.
#include <memory>
#include <string>
#include <vector>

#include "main/live/LiveTimer.h"
#include "main/versions/RevertMenu.h"

namespace zorla {

class Studio;

class StudioLiveAndVersionsHost final : public LiveTimerHost, public RevertMenuHost {
 public:
  explicit StudioLiveAndVersionsHost(Studio& studio) : studio_(studio) {}

  // LiveTimerHost
  MainQueue& queue() override;
  SelfTestHooks& selfTest() override;
  std::vector<std::shared_ptr<WindowLive>> liveWindows() override;
  // RevertMenuHost
  std::shared_ptr<WindowVersions> activeVersions() const override;
  std::shared_ptr<MenuItem> addCommand(Menu& menu, std::string title, std::string command) override;
  MenuResponder& versionItemTarget() override;
  VersionStore& versionStore() const override;

 private:
  // Studio holds this adapter as a member, so the reference stays valid for the adapter's life.
  Studio& studio_;
};

}  // namespace zorla
