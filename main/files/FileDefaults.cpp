/*
 * Answers from two objects in memory, the stored values first and the registered ones behind them.
 * The file is read once, in the constructor, through a check of its type and size. From then on
 * set() changes memory and rewrites the file from it, so value() needs no file access.
 */
#include "main/files/FileDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "projectmodel/AtomicFile.h"

namespace zorla {

namespace {

// The whole file when it is a regular file within the limit; nothing otherwise.
std::optional<std::string> readSmall(const std::filesystem::path& path) {
  // O_NOFOLLOW refuses a link as the last component. O_NONBLOCK keeps the open from hanging on a
  // FIFO without a writer, which the S_ISREG test then turns away.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::size_t>(st.st_size) <= FileDefaults::kMaxFileBytes) {
    std::string text;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      if (n == 0) {
        out = std::move(text);
        break;
      }
      // The file can grow after fstat(), so the limit is tested again on what is really read;
      // going over it, like a read error, leaves `out` empty instead of giving half a file.
      if (text.size() + static_cast<std::size_t>(n) > FileDefaults::kMaxFileBytes) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(fd);
  return out;
}

}  // namespace

FileDefaults::FileDefaults(std::filesystem::path file) : file_(std::move(file)) {
  if (auto text = readSmall(file_)) stored_ = parse(*text);
}

std::filesystem::path FileDefaults::standardLocation() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::filesystem::path base;
  // An unset, empty or relative value falls back to HOME.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home && home[0] ? home : "/") / ".config";
  }
  return base / "zorla" / "defaults.json";
}

json::Object FileDefaults::parse(std::string_view text) {
  auto parsed = json::parse(text, kMaxDepth);
  if (!parsed || !parsed->is_object()) return {};
  return std::move(parsed->get_object());
}

std::optional<json::Value> FileDefaults::value(std::string_view key) const {
  // A stored null counts as present and hides the registered default.
  if (const auto* v = stored_.if_contains(key)) return *v;
  if (const auto* v = registered_.if_contains(key)) return *v;
  return std::nullopt;
}

Result<void> FileDefaults::set(std::string_view key, json::Value value) {
  // Memory changes first and stays changed when the write fails, so value() gives the new value
  // even after an error.
  stored_[key] = std::move(value);
  std::error_code ec;
  auto folder = file_.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error::posix(ec.value());
    // A folder made here is narrowed to its owner; one that already existed keeps its mode.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  }
  return AtomicFile::write(json::serialize(stored_), file_, AtomicFile::Options{0600});
}

void FileDefaults::registerDefault(std::string_view key, json::Value value) { registered_[key] = std::move(value); }

}  // namespace zorla
