/*
 * Appends the suffix to the whole path instead of replacing the extension, so "/a/Plan.ixa" pairs
 * with "/a/Plan.ixa.tessaron-live.json".
 */
#include "main/files/LiveContextFile.h"

#include <unistd.h>

#include <string>

namespace zorla::LiveContextFile {

std::filesystem::path url(const std::filesystem::path& project) {
  return std::filesystem::path(project.native() + std::string(suffix));
}

void remove(const std::filesystem::path& project) { (void)::unlink(url(project).c_str()); }

}  // namespace zorla::LiveContextFile
