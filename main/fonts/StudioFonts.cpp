// Installed fonts: the faces of a family for the page (their records, or
// their files for a page started before they came), and one notice per
// burst of font changes to every ready page.
#include <memory>
#include <utility>

#include "main/fonts/FontFaces.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

Result<zorla::json::Array> Studio::installedFaces(std::string_view family) {
  return FontFaces::records(services_.fonts.members(family));
}

zorla::json::Array Studio::installedFontFiles(std::string_view family) {
  return FontFaces::files(services_.fonts.members(family));
}

void Studio::observeSystemFonts() {
  if (observingFonts_) return;
  observingFonts_ = true;
  std::weak_ptr<Studio> weak = weak_from_this();
  MainQueue& queue = services_.queue;
  // Reports may come while something else runs; the notice is always
  // scheduled from a turn of its own.
  services_.fonts.observe([weak, &queue] {
    queue.post([weak] {
      if (auto self = weak.lock()) self->systemFontsChanged();
    });
  });
}

void Studio::systemFontsChanged() {
  if (fontRefresh_) services_.queue.cancel(*fontRefresh_);
  std::weak_ptr<Studio> weak = weak_from_this();
  fontRefresh_ = services_.queue.after(kFontRefreshDelay, [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->fontRefresh_.reset();
    // The page asks for the families as soon as it hears, so the installed
    // set must be current first.
    self->services_.fonts.settle();
    auto windows = self->documents_;
    for (const auto& window : windows) {
      if (window->ready()) window->web().callAsync(kFontsChangedScript, {}, nullptr);
    }
  });
}

}  // namespace zorla
