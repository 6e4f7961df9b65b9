#include "platform/app/DesktopServices.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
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

}  // namespace zorla
