#pragma once
// File reading and writing for the extensions' commands and the importer
// host. Reads are bounded and follow no final symbolic link; writes replace
// their target atomically and durably.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::extensions {

// The whole file when it is a regular file of at most `limit` bytes (also when
// it grows while being read). Fails with a POSIX error (ELOOP for a symbolic
// link) or with tooLargeError().
Result<std::string> readSmallFile(const std::filesystem::path& file, std::size_t limit);
Error tooLargeError();

// Writes `bytes` to a new file in the target's folder (created exclusively,
// mode 0600), flushes it to disk, renames it over `target` and flushes the
// folder. Whatever entry stood at `target`, a symbolic link included, is
// replaced, never written through. On failure the target is unchanged and no
// temporary file is left.
Result<void> writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

}  // namespace zorla::extensions
