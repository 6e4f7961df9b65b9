#pragma once
// Files the self-tests write into their own scratch folders.
#include <filesystem>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::SmokeFiles {

// A new file holding `bytes`: created exclusively, 0600, never through a
// symbolic link; a plain write, not atomic.
Result<void> writeNew(const std::filesystem::path& file, std::string_view bytes);

// The user's temporary folder, as the file manager names it: TMPDIR when set.
std::filesystem::path temporaryFolder();

}  // namespace zorla::SmokeFiles
