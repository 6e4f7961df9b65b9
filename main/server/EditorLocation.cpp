/*
 * Chooses the editor folder by falling through candidates in order, and recognises its origin by
 * comparing text.
 */
#include "main/server/EditorLocation.h"

namespace zorla::EditorLocation {

std::filesystem::path resolve(std::optional<std::string_view> overrideDir, const std::filesystem::path& exeDir,
                              const std::filesystem::path& sourceDir) {
  if (overrideDir && !overrideDir->empty()) return std::filesystem::path(*overrideDir);
  std::error_code ec;
  auto installed = (exeDir / ".." / "share" / "zorla" / "editor").lexically_normal();
  // With the error code, a failed lookup falls through to sourceDir instead of throwing.
  if (!exeDir.empty() && std::filesystem::is_directory(installed, ec)) return installed;
  return sourceDir;
}

bool isEditorOrigin(std::string_view uri) {
  constexpr std::string_view prefix = "http://";
  if (!uri.starts_with(prefix)) return false;
  std::string_view rest = uri.substr(prefix.size());
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  return authority == "127.0.0.1:51981";
}

}  // namespace zorla::EditorLocation
