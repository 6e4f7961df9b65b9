#pragma once
// Which drops onto a window open projects: a drop whose file URIs are all
// projects or ".fig" files opens them; any other file makes it the page's.
#include <filesystem>
#include <string>
#include <vector>

namespace zorla::ProjectDrop {

// The files of a project drop, in the drag's order: only file: URIs are
// read, there must be at least one, and every one's extension, lower-cased,
// must be "ixa" or "fig". Empty for any other drop, and when a file: URI does
// not name a local file.
std::vector<std::filesystem::path> projects(const std::vector<std::string>& uris);

// The local files among `uris`, in order; other URIs are left out.
std::vector<std::filesystem::path> localFiles(const std::vector<std::string>& uris);

}  // namespace zorla::ProjectDrop
