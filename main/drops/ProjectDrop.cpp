/*
 * Sorts the URIs of a drop into two answers: projects() is all or nothing and gives up at the
 * first file that is no project, while localFiles() keeps whatever resolves to a path. Both leave
 * turning a URI into a path to NodePasteboard::filePath().
 */
#include "main/drops/ProjectDrop.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "main/clipboard/NodePasteboard.h"

namespace zorla::ProjectDrop {

namespace {

bool isFileUri(std::string_view uri) {
  return uri.size() >= 5 && std::equal(uri.begin(), uri.begin() + 5, "file:", [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

// The extension decides, also for a folder named like a project.
bool isProject(const std::filesystem::path& file) {
  // A trailing slash would leave an empty last component and so no extension: "/a/Plan.ixa/" is
  // tested as "/a/Plan.ixa".
  std::string text = file.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  std::string ext = std::filesystem::path(text).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".ixa" || ext == ".fig";
}

}  // namespace

std::vector<std::filesystem::path> projects(const std::vector<std::string>& uris) {
  std::vector<std::filesystem::path> out;
  for (const auto& uri : uris) {
    if (!isFileUri(uri)) continue;
    auto path = NodePasteboard::filePath(uri);
    // One other file discards those already collected, so "a.ixa" with "b.png" gives an empty
    // list.
    if (!path || !isProject(*path)) return {};
    out.emplace_back(std::move(*path));
  }
  return out;
}

std::vector<std::filesystem::path> localFiles(const std::vector<std::string>& uris) {
  std::vector<std::filesystem::path> out;
  for (const auto& uri : uris) {
    if (auto path = NodePasteboard::filePath(uri)) out.emplace_back(std::move(*path));
  }
  return out;
}

}  // namespace zorla::ProjectDrop
