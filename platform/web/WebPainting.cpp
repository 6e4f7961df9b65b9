/*
 * Looks for a render node by name in the given folder and exports the CPU painting variables when
 * none turns up; a folder that is missing or cannot be read counts as having none.
 */
#include "platform/web/WebPainting.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace zorla {

bool hasRenderNode(const std::filesystem::path& driFolder) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(driFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (std::string_view(it->path().filename().c_str()).starts_with("renderD")) return true;
  }
  return false;
}

void chooseWebPainting(const std::filesystem::path& driFolder) {
  if (hasRenderNode(driFolder)) return;
  // The user's own choice, either way, stands.
  for (const char* variable : kCpuPainting) ::setenv(variable, "1", 0);
}

}  // namespace zorla
