#pragma once
// The one bounded reader of outside files: never follows a final symbolic
// link, never blocks opening a FIFO or device, and never takes in more than
// the limit plus one chunk. Callers name the errors their users see.
#include <cstddef>
#include <filesystem>
#include <string>

#include "projectmodel/Result.h"

namespace zorla::BoundedFile {

struct Limit {
  std::size_t maxBytes;
  // Not a regular file, or its reported size is over maxBytes.
  Error notRegular;
  // More than maxBytes arrived while reading (the file grew).
  Error overLimit;
};

// The whole file. POSIX errors of open, fstat and read come back as they are.
Result<std::string> read(const std::filesystem::path& path, const Limit& limit);

}  // namespace zorla::BoundedFile
