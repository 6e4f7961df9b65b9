#pragma once
// Installed fonts: the faces of a family for the page (their records, or
// their files for a page started before they came), and one notice per
// burst of font changes to every ready page.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "main/ports/FontRegistry.h"
#include "main/ports/MainQueue.h"
#include "main/ports/WebPort.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

// What the application's fonts need of the application that owns them.
class StudioFontsHost {
 public:
  virtual ~StudioFontsHost() = default;
  // Expires with the owner: later turns do nothing once it is gone.
  virtual std::weak_ptr<void> lifetime() = 0;
  virtual FontRegistry& fontRegistry() = 0;
  virtual MainQueue& queue() = 0;
  // Calls `each` with the page of every window that is ready now and still
  // ready when its turn comes.
  virtual void eachReadyPage(const std::function<void(WebPort&)>& each) = 0;
};

class StudioFonts {
 public:
  // The 0.3 s debounced "fonts-changed" notice.
  static constexpr std::chrono::milliseconds kFontRefreshDelay{300};
  static constexpr std::string_view kFontsChangedScript = "return await window.__studioNative('fonts-changed');";

  explicit StudioFonts(StudioFontsHost& host) : host_(host) {}
  StudioFonts(const StudioFonts&) = delete;
  StudioFonts& operator=(const StudioFonts&) = delete;

  Result<zorla::json::Array> installedFaces(std::string_view family);
  zorla::json::Array installedFontFiles(std::string_view family);
  void observeSystemFonts();
  void systemFontsChanged();
  const std::optional<TimerId>& fontRefresh() const { return fontRefresh_; }

 private:
  StudioFontsHost& host_;
  std::optional<TimerId> fontRefresh_;
  bool observingFonts_ = false;
};

}  // namespace zorla
