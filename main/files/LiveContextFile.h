#pragma once
// Where a project's live-context sidecar lives, and its removal. The sidecar
// sits beside the project: the project's path with ".tessaron-live.json"
// appended.
#include <filesystem>
#include <string_view>

namespace zorla::LiveContextFile {

inline constexpr std::string_view suffix = ".tessaron-live.json";

std::filesystem::path url(const std::filesystem::path& project);

// Unlinks the sidecar of `project` (a link there is removed, never followed);
// a missing file or any other failure is ignored.
void remove(const std::filesystem::path& project);

}  // namespace zorla::LiveContextFile
