#include "platform/app/DesktopServices.h"

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

namespace zorla {

void ProcessHost::exit(int status) {
  std::fflush(nullptr);
  std::exit(status);
}

void ProcessHost::writeError(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void ProcessHost::writeOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

// The desktop picks the browser; if it has none, nothing opens and nothing
// is waiting for an answer.
void ProcessHost::openInBrowser(std::string_view url) {
  std::string text(url);
  g_app_info_launch_default_for_uri_async(text.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void GtkRecentDocuments::note(const std::filesystem::path& file) {
  std::unique_ptr<char, decltype(&g_free)> uri(g_filename_to_uri(file.c_str(), nullptr, nullptr), &g_free);
  if (uri) gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri.get());
}

std::vector<std::string> FontconfigRegistry::families() {
  std::set<std::string> names;
  std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), &FcPatternDestroy);
  std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                      &FcObjectSetDestroy);
  std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      FcFontList(nullptr, pattern.get(), objects.get()), &FcFontSetDestroy);
  if (!fonts) return {};
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    // The first family name is the font's own; later ones are translations.
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
      names.emplace(reinterpret_cast<const char*>(family));
    }
  }
  return {names.begin(), names.end()};
}

Result<json::Array> FontconfigRegistry::faces(std::string_view) {
  return Error::own("Installed font faces are not available in this version.", 1);
}

}  // namespace zorla
