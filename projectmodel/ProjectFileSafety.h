#pragma once
// The one way project files are read from disk and written back: bounded
// reads that never follow a final symbolic link or block on a special file,
// SHA-256 revision fingerprints, and writes serialised against other writers
// (our windows and outside MCP tools) by an exclusive lock file beside the
// project, with an optional check that the file on disk is still the revision
// the caller last read.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/Error.h"
#include "projectmodel/Result.h"

namespace zorla::ProjectFileSafety {

inline constexpr std::size_t maxBytes = 49'999'999;
inline constexpr std::string_view lockSuffix = ".tessaron-mcp.lock";

inline constexpr const char* notRegularDomain = "Choose a regular project file smaller than 50 MB.";
inline constexpr const char* overLimitDomain = "Project exceeds the 50 MB limit.";
inline constexpr const char* lockHeldDomain =
    "Another project transaction is in progress. Retry after it finishes. "
    "A lock left by a crashed process requires manual removal.";

// Not a regular file, or larger than the limit by its reported size.
inline Error notRegularError() { return Error::own(notRegularDomain, 1); }
// More bytes arrived while reading than the limit allows.
inline Error overLimitError() { return Error::own(overLimitDomain, 2); }
// The lock file (or anything else) already exists at the lock path.
inline Error lockHeldError() { return Error::own(lockHeldDomain, 3); }

// The outcome of a guarded write that did not fail.
struct WriteResult {
  enum class Kind { written, conflict };
  Kind kind = Kind::written;
  // For a conflict: the revision on disk now, absent when there is no file.
  std::optional<std::string> revision;

  static WriteResult written() { return {Kind::written, std::nullopt}; }
  static WriteResult conflict(std::optional<std::string> revision) { return {Kind::conflict, std::move(revision)}; }
  bool isWritten() const { return kind == Kind::written; }
  bool isConflict() const { return kind == Kind::conflict; }
  bool operator==(const WriteResult&) const = default;
};

// The whole file, at most maxBytes of it. Fails with a POSIX error (ELOOP for
// a final symbolic link, ENOENT, EACCES, ...), with notRegularError() for a
// directory, FIFO, socket, device or oversize file, or with overLimitError()
// when the file grows past the limit while it is read.
Result<std::string> readBounded(const std::filesystem::path& path);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string fingerprint(std::string_view bytes);

// The revision of the file at `path`, or nullopt when nothing is there.
Result<std::optional<std::string>> current(const std::filesystem::path& path);

// The lock file path of a project: its path text with lockSuffix appended.
std::filesystem::path lockPath(const std::filesystem::path& project);

// Runs with the lock held, after the revision check and before the file is
// replaced: where the file about to be replaced can be kept as a version.
using BeforeReplace = std::function<void()>;

// Replaces the content of `to` with `bytes` while holding the lock file. With
// `checkRevision`, first requires that the current revision equals `expected`
// (both absent counts as equal) and returns a conflict carrying the current
// revision otherwise, writing nothing. The lock is removed on every path,
// unless someone replaced it meanwhile: a lock that is not ours stays.
Result<WriteResult> write(std::string_view bytes, const std::filesystem::path& to,
                          const std::optional<std::string>& expected, bool checkRevision,
                          const BeforeReplace& beforeReplace = {});

}  // namespace zorla::ProjectFileSafety
