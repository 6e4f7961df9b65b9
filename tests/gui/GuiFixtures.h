#pragma once
// Files the GUI drivers hand to the application: they live in the run's
// private data folder (XDG_DATA_HOME under scripts/gui-run), so the halves of
// a run that restarts the application find the same files.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace zorla::gui {

// The folder `name` for one driver's fixtures, made if missing.
inline std::filesystem::path fixtureFolder(std::string_view name) {
  const char* data = std::getenv("XDG_DATA_HOME");
  std::filesystem::path folder = std::filesystem::path(data && *data ? data : "/tmp") / name;
  std::filesystem::create_directories(folder);
  return folder;
}

// A project with one empty page written to `file`; its canonical path.
inline std::filesystem::path writeEmptyProject(const std::filesystem::path& file, std::string_view id,
                                               std::string_view name) {
  std::ofstream(file) << R"({"format":"tessaron-ui","version":2,"id":")" << id << R"(","name":")" << name
                      << R"(","pages":[{"id":"page-1","name":"Page 1","nodes":[]}]})";
  return std::filesystem::canonical(file);
}

}  // namespace zorla::gui
