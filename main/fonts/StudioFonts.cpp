// Installed fonts: the faces of a family for the page (their records, or
// their files for a page started before they came), and one notice per
// burst of font changes to every ready page.
#include "main/fonts/StudioFonts.h"

#include <utility>

#include "main/fonts/FontFaces.h"

namespace zorla {

Result<zorla::json::Array> StudioFonts::installedFaces(std::string_view family) {
  return FontFaces::records(host_.fontRegistry().members(family));
}

zorla::json::Array StudioFonts::installedFontFiles(std::string_view family) {
  return FontFaces::files(host_.fontRegistry().members(family));
}

void StudioFonts::observeSystemFonts() {
  if (observingFonts_) return;
  observingFonts_ = true;
  std::weak_ptr<void> alive = host_.lifetime();
  MainQueue& queue = host_.queue();
  // Reports may come while something else runs; the notice is always
  // scheduled from a turn of its own.
  host_.fontRegistry().observe([this, alive, &queue] {
    queue.post([this, alive] {
      if (alive.lock()) systemFontsChanged();
    });
  });
}

void StudioFonts::systemFontsChanged() {
  if (fontRefresh_) host_.queue().cancel(*fontRefresh_);
  std::weak_ptr<void> alive = host_.lifetime();
  fontRefresh_ = host_.queue().after(kFontRefreshDelay, [this, alive] {
    auto keep = alive.lock();
    if (!keep) return;
    fontRefresh_.reset();
    // The page asks for the families as soon as it hears, so the installed
    // set must be current first.
    host_.fontRegistry().settle();
    host_.eachReadyPage([](WebPort& page) { page.callAsync(kFontsChangedScript, {}, nullptr); });
  });
}

}  // namespace zorla
