#include "main/delivery/ShareFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "main/delivery/LeftoverFolders.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/Uuid.h"

namespace zorla::ShareFolder {

Result<std::filesystem::path> create(const std::filesystem::path& root, std::string_view prefix) {
  std::error_code ec;
  std::filesystem::create_directories(root, ec);
  if (ec) return Error::posix(ec.value());
  std::filesystem::path folder = root / (std::string(prefix) + Uuid::random());
  // mkdir never follows a link at its last component and fails on anything
  // already there, so the folder is ours alone; the mode is set again in
  // case the umask took bits from it.
  if (::mkdir(folder.c_str(), 0700) != 0) return Error::posix(errno);
  if (::chmod(folder.c_str(), 0700) != 0) {
    int err = errno;
    ShareFolder::remove(folder);
    return Error::posix(err);
  }
  // Written down, so that a start after a crash of this process removes it.
  LeftoverFolders::note(folder);
  return folder;
}

Result<std::filesystem::path> write(const std::filesystem::path& root, std::string_view fileName,
                                    std::string_view bytes) {
  auto created = create(root);
  if (!created) return created.error();
  const std::filesystem::path& folder = *created;
  std::filesystem::path file = folder / std::string(fileName);
  auto written = AtomicFile::write(bytes, file, AtomicFile::Options{0600, true});
  if (!written) {
    ShareFolder::remove(folder);
    return written.error();
  }
  return file;
}

bool remove(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  const bool gone = !ec && !std::filesystem::exists(std::filesystem::symlink_status(folder, ec));
  if (gone) LeftoverFolders::forget(folder);
  return gone;
}

}  // namespace zorla::ShareFolder
