#pragma once
// The private folder a share writes its file into: a new folder per share,
// mode 0700, holding the one file, mode 0600.
#include <filesystem>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::ShareFolder {

inline constexpr std::string_view kPrefix = "zorla-share-";
// A drag's file goes into a folder of its own named so (WindowDrops); the
// leftover records know both prefixes.
inline constexpr std::string_view kDragPrefix = "zorla-drag-";

// Makes `root`/`prefix`UUID (and `root` when missing), mode 0700, new and
// ours alone. Drags use it for the files they offer too.
Result<std::filesystem::path> create(const std::filesystem::path& root, std::string_view prefix = kPrefix);

// Makes `root`/zorla-share-UUID (and `root` when missing) and writes `bytes`
// there as `fileName`, atomically and durably, created exclusively. Returns
// the file's path; on failure nothing of the new folder is left.
Result<std::filesystem::path> write(const std::filesystem::path& root, std::string_view fileName,
                                    std::string_view bytes);

// Removes `folder` and what it holds; true when nothing is left of it.
bool remove(const std::filesystem::path& folder);

}  // namespace zorla::ShareFolder
