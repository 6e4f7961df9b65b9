#pragma once
// Whole-file replacement that a reader never sees half done and that survives
// a crash: the bytes go to a fresh temporary file in the target's folder,
// which is synced and then renamed over the target, and the folder is synced.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::AtomicFile {

struct Options {
  // Permission bits of the new file. Unset: those of the regular file being
  // replaced, else 0666 minus the process umask.
  std::optional<mode_t> mode;
  // False skips both syncs: for files rewritten so often that losing the
  // last one in a crash costs nothing, the rename alone keeps readers safe.
  bool durable = true;
};

// The temporary file is "." + the target's name + "." + a random UUID + ".tmp",
// created exclusively, without following links, with mode 0600 while it is
// written. Whatever stands at the target path (a file or a symbolic link) is
// replaced, never written through. On failure the temporary file is removed
// and the target is unchanged, with one exception: when only the final sync of
// the folder fails, the new content is in place but may not survive a crash,
// and that is reported as the error it is.
Result<void> write(std::string_view bytes, const std::filesystem::path& to, const Options& options = {});

// The name write() gives its temporary file for `fileName` and `uuid`.
std::string temporaryName(std::string_view fileName, std::string_view uuid);

// Whether `name` is exactly a name write() gives the temporary file of a
// target called `fileName`: the UUID in upper case, nothing more or less.
bool isTemporaryName(std::string_view name, std::string_view fileName);

// Removes the temporary files that writes of `to` left behind when their
// process died mid-write: regular files of this user in the target's folder
// whose names isTemporaryName() accepts for the target's name. Nothing else
// is touched, not even other targets' temporary files. Only safe while no
// other write of `to` can be running (the caller holds the target's lock).
void removeLeftovers(const std::filesystem::path& to);

// The process umask, read without changing it where the kernel allows.
mode_t currentUmask();

}  // namespace zorla::AtomicFile
