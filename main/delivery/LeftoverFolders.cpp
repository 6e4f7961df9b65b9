/*
 * Keeps a text record of the temporary share and drag folders this process still has, so that a
 * later start can delete what a crashed run left. start first clears the folders of processes that
 * have ended, then begins recording; note and forget rewrite the record as the list changes, and
 * do nothing before start succeeds or after stop. A process is known by its pid together with its
 * start time, because pids are reused. A path read from a record is deleted only if recordable
 * accepts it.
 */
#include "main/delivery/LeftoverFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <system_error>
#include <utility>

#include "main/delivery/ProcessStat.h"
#include "main/delivery/ShareFolder.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/BoundedFile.h"

namespace zorla::LeftoverFolders {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "zorla-folders 1";
constexpr std::string_view kProcess = "process ";
constexpr std::string_view kFolder = "folder ";
constexpr std::string_view kSuffix = ".record";
constexpr std::size_t kMaxPathBytes = 4096;
// A share or drag folder holds one file; anything much deeper or fuller was
// not made by us and is left as it is.
constexpr int kMaxDepth = 8;
constexpr std::size_t kMaxEntries = 4096;

// "/tmp/" and "/tmp" are the same folder.
fs::path folderPath(const fs::path& p) { return (p.lexically_normal() / "").parent_path(); }

// The whole text must be one number in range for T: "12x", an empty text and an overflow all give
// nullopt.
template <typename T>
std::optional<T> number(std::string_view text) {
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// pid 812 started at 99431 gives "812-99431.record", so a reused pid does not take over an older
// process's file.
std::string recordName(const Process& p) {
  return std::to_string(p.pid) + "-" + std::to_string(p.start) + std::string(kSuffix);
}

// Takes ownership of fd and closes it on either path. The names are collected first, so callers
// can delete entries without changing a folder that is still being read.
std::vector<std::string> entries(int fd) {
  std::vector<std::string> names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (names.size() == kMaxEntries) break;
    names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

// Removes `name` in the folder `parent` and, for a folder, what it holds.
// unlinkat removes a link itself, and a folder is only entered through
// O_NOFOLLOW, so nothing outside is reached.
bool removeTree(int parent, const std::string& name, int depth) {
  struct stat st {};
  // An entry that is already gone counts as removed, here and after each unlinkat.
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT;
  // The top folder has depth 0, so folders down to depth 8 are entered. One at depth 9 stays, and
  // the folders above it then cannot be removed either.
  if (depth > kMaxDepth) return false;
  int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  // entries closes the descriptor it is given, while fd is still needed to reach the children by
  // name.
  int again = ::dup(fd);
  if (again < 0) {
    ::close(fd);
    return false;
  }
  // The children's results can be ignored: whatever remains makes the removal of this folder fail
  // below, and that is reported.
  for (const auto& entry : entries(again)) removeTree(fd, entry, depth + 1);
  ::close(fd);
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// The records folder, made if missing: ours alone, or not used.
bool privateFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow a link, so a link to a directory fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &st) != 0) return false;
  // Any permission for group or others refuses the folder: mode 0755 & 077 leaves 055, mode 0700
  // leaves 0.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

struct Recording {
  fs::path file;
  fs::path tmp;
  std::vector<fs::path> folders;
  Process process;
};

// Guards recording, and is held while the record is written, so two threads cannot write lists out
// of order.
std::mutex mutex;
std::optional<Recording> recording;

// Writes the full list anew each time; with no folders left the file is deleted, so a process that
// cleaned up leaves no record.
void writeRecord(const Recording& r) {
  if (r.folders.empty()) {
    ::unlink(r.file.c_str());
    return;
  }
  // A record that cannot be written costs only the clean-up after a crash.
  (void)AtomicFile::write(format(Record{r.process, r.folders}), r.file, AtomicFile::Options{0600, true});
}

}  // namespace

// Gives the header line, then a line such as "process 812 99431", then one "folder" line for each
// path. parse reads this same layout.
std::string format(const Record& record) {
  std::string text(kHeader);
  text += "\n";
  text += std::string(kProcess) + std::to_string(record.process.pid) + " " + std::to_string(record.process.start) + "\n";
  for (const auto& folder : record.folders) text += std::string(kFolder) + folder.string() + "\n";
  return text;
}

// One bad line rejects the whole record, so removeLeftovers deletes nothing on the strength of a
// damaged one.
std::optional<Record> parse(std::string_view text) {
  if (text.size() > kMaxRecordBytes) return std::nullopt;
  Record record;
  std::size_t line = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // Each line must end in a newline, so a record cut off within a line is refused.
    if (end == std::string_view::npos) return std::nullopt;
    std::string_view row = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line == 0) {
      if (row != kHeader) return std::nullopt;
    } else if (line == 1) {
      if (!row.starts_with(kProcess)) return std::nullopt;
      row.remove_prefix(kProcess.size());
      const auto space = row.find(' ');
      if (space == std::string_view::npos) return std::nullopt;
      auto pid = number<pid_t>(row.substr(0, space));
      auto start = number<std::uint64_t>(row.substr(space + 1));
      if (!pid || *pid <= 0 || !start) return std::nullopt;
      record.process = {*pid, *start};
    } else {
      if (!row.starts_with(kFolder) || record.folders.size() == kMaxFolders) return std::nullopt;
      row.remove_prefix(kFolder.size());
      if (row.empty() || row.size() > kMaxPathBytes || row.front() != '/' || row.find('\0') != std::string_view::npos) {
        return std::nullopt;
      }
      record.folders.emplace_back(std::string(row));
    }
    ++line;
  }
  // The header and process lines are required; a record without folders is still valid.
  if (line < 2) return std::nullopt;
  return record;
}

// Has three outcomes: a start time, an empty optional when there is no such process, and an error
// when it cannot be told. running depends on the difference between the last two.
Result<std::optional<std::uint64_t>> startTime(pid_t pid) {
  if (pid <= 0) return std::optional<std::uint64_t>();
  const fs::path stat = fs::path("/proc") / std::to_string(pid) / "stat";
  auto text = BoundedFile::read(stat, {4096, Error::own("not a process", 1), Error::own("too long", 2)});
  if (!text) {
    // ESRCH counts as well because the process can end between opening its stat file and reading
    // it.
    if (text.error().isPosix(ENOENT) || text.error().isPosix(ESRCH)) return std::optional<std::uint64_t>();
    return text.error();
  }
  auto field = ProcessStat::field(*text, 22);
  auto start = field ? number<std::uint64_t>(*field) : std::nullopt;
  if (!start) return Error::own("unreadable process status", 3);
  return std::optional<std::uint64_t>(*start);
}

Process self() {
  auto start = startTime(::getpid());
  // A start time that cannot be read becomes 0, which start takes as a reason not to record.
  return Process{::getpid(), start && *start ? **start : 0};
}

bool running(const Process& process) {
  auto start = startTime(process.pid);
  // Whatever cannot be told is left alone.
  if (!start) return true;
  // If the record says 812 and 99431 but the live pid 812 started at 150020, the pid was reused
  // and the recorded process has ended.
  return *start && **start == process.start;
}

// Accepts only a normalized absolute path directly inside tmp whose name has one of our two
// prefixes. A newline would split the path over two record lines. note and removeLeftovers share
// this test, so a path from an edited record meets the same conditions as one we wrote.
bool recordable(const fs::path& folder, const fs::path& tmp) {
  if (!folder.is_absolute() || folder.lexically_normal() != folder || folder.string().find('\n') != std::string::npos) {
    return false;
  }
  const std::string name = folder.filename().string();
  const bool ours = name.starts_with(ShareFolder::kPrefix) || name.starts_with(ShareFolder::kDragPrefix);
  return ours && folderPath(folder.parent_path()) == folderPath(tmp);
}

// Takes one name inside tmp, not a path, and removes it only if it is a directory owned by the
// effective user. True also when nothing of that name exists.
bool removeFolder(const fs::path& tmp, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return false;
  int root = ::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return false;
  struct stat st {};
  bool gone = false;
  if (::fstatat(root, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    gone = errno == ENOENT;
  } else if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
    gone = removeTree(root, name, 0);
  }
  ::close(root);
  return gone;
}

std::vector<fs::path> removeLeftovers(const fs::path& records, const fs::path& tmp) {
  std::vector<fs::path> removed;
  int dir = ::open(records.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return removed;
  const Process me = self();
  for (const auto& name : entries(dir)) {
    if (!name.ends_with(kSuffix)) continue;
    const fs::path file = records / name;
    // BoundedFile never follows a final link: a planted link reads as no record.
    auto text = BoundedFile::read(file, {kMaxRecordBytes, Error::own("not a record", 1), Error::own("too long", 2)});
    auto record = text ? parse(*text) : std::nullopt;
    if (!record) continue;
    // Records of live processes, our own included, are skipped because their folders may still be
    // in use.
    if (record->process == me || running(record->process)) continue;
    std::vector<fs::path> kept;
    for (const auto& folder : record->folders) {
      std::error_code ec;
      if (!recordable(folder, tmp)) {
        // Another temporary folder's: left for a start that uses it, while it is there.
        if (fs::exists(fs::symlink_status(folder, ec))) kept.push_back(folder);
        continue;
      }
      if (removeFolder(tmp, folder.filename().string())) {
        removed.push_back(folder);
      } else {
        kept.push_back(folder);
      }
    }
    // With three folders and two removed, the record is rewritten with the one kept. If none could
    // be removed the file stays as it is for a later start to try again.
    if (kept.empty()) {
      ::unlink(file.c_str());
    } else if (kept.size() != record->folders.size()) {
      (void)AtomicFile::write(format(Record{record->process, kept}), file, AtomicFile::Options{0600, true});
    }
  }
  return removed;
}

void start(const std::optional<fs::path>& records) {
  if (!records || !records->is_absolute() || !privateFolder(*records)) return;
  std::error_code ec;
  const fs::path tmp = fs::temp_directory_path(ec);
  if (ec) return;
  removeLeftovers(*records, tmp);
  const Process me = self();
  // With start 0 our record would match no live process, and another instance could remove our
  // folders while we use them.
  if (me.start == 0) return;
  std::lock_guard lock(mutex);
  recording = Recording{*records / recordName(me), tmp, {}, me};
}

// The same folder noted twice is listed twice and needs two calls of forget.
void note(const fs::path& folder) {
  std::lock_guard lock(mutex);
  if (!recording || !recordable(folder, recording->tmp)) return;
  recording->folders.push_back(folder);
  writeRecord(*recording);
}

void forget(const fs::path& folder) {
  std::lock_guard lock(mutex);
  if (!recording) return;
  auto& folders = recording->folders;
  const auto at = std::find(folders.begin(), folders.end(), folder);
  if (at == folders.end()) return;
  folders.erase(at);
  writeRecord(*recording);
}

// Ends recording but leaves the file, so folders still listed can be removed by a later start once
// this process has ended.
void stop() {
  std::lock_guard lock(mutex);
  recording.reset();
}

}  // namespace zorla::LeftoverFolders
