/*
 * Menu code under test calls these recorders in place of the desktop, and a test then reads their
 * public counters and lists. Window actions and native services do nothing beyond noting the call,
 * so no window is really minimized or closed. The one reply made here, for openURL(), goes through
 * the main queue and arrives only once the queue runs.
 */
#pragma once
// Fakes of the menus' ports: a menu bar that counts what it was asked to
// draw, desktop window actions and native services that record their calls.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/ports/MainQueue.h"
#include "main/ports/MenuBarPort.h"
#include "main/ports/NativeServices.h"
#include "main/ports/SystemActions.h"

namespace zorla {

class FakeMenuBarPort final : public MenuBarPort {
 public:
  void install(std::shared_ptr<Menu> mainMenu) override {
    installed = std::move(mainMenu);
    ++installs;
  }
  void refresh() override { ++refreshes; }

  std::shared_ptr<Menu> installed;
  int installs = 0;
  int refreshes = 0;
};

class FakeSystemActions final : public SystemActions {
 public:
  struct Call {
    std::string action;
    // Not owned: compare it with a window that is still alive rather than following it.
    const WindowPort* window;
  };
  explicit FakeSystemActions(MainQueue& queue) : queue_(queue) {}

  void minimize(WindowPort& window) override { calls.push_back({"minimize", &window}); }
  void toggleZoom(WindowPort& window) override { calls.push_back({"zoom", &window}); }
  void toggleFullScreen(WindowPort& window) override { calls.push_back({"fullscreen", &window}); }
  void requestClose(WindowPort& window) override { calls.push_back({"close", &window}); }
  void openURL(std::string_view url, std::function<void(std::optional<Error>)> done) override {
    opened.emplace_back(url);
    // The failure is copied when the call is made, so changing openFailure afterwards affects
    // later calls but not a reply already queued.
    queue_.post([done = std::move(done), failure = openFailure] { done(failure); });
  }

  void showCharacterPalette(WindowPort& window, std::function<void(std::string)> picked) override {
    calls.push_back({"palette", &window});
    // Only the latest callback is kept; the test invokes it directly, without the queue.
    palettePick = std::move(picked);
  }

  std::vector<Call> calls;
  std::vector<std::string> opened;
  std::function<void(std::string)> palettePick;
  std::optional<Error> openFailure;

 private:
  MainQueue& queue_;
};

class FakeNativeServices final : public NativeServices {
 public:
  struct Call {
    std::string service;
    const DocumentWindow* window;
  };
  void browseVersions(DocumentWindow& window) override { calls.push_back({"browse-versions", &window}); }
  void revertToSaved(DocumentWindow& window) override { calls.push_back({"revert", &window}); }

  std::vector<Call> calls;
};

}  // namespace zorla
