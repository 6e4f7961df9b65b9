#pragma once
// The share and drag folders a Zorla process made in the temporary folder,
// written down so that a later start can remove those of a process that
// died without cleaning up (killed, crashed). Each process keeps one record
// file in a private folder (mode 0700; files 0600, replaced atomically),
// named after its process id and start time, listing the folders it holds
// now. At start the records of processes that are gone are read, their
// folders removed without following any link, and the records deleted; a
// running process's folders are never touched.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla::LeftoverFolders {

inline constexpr std::size_t kMaxRecordBytes = 256 * 1024;
inline constexpr std::size_t kMaxFolders = 512;

// A process as the kernel knows it: the id alone can be reused, the id with
// its start time (clock ticks since boot, /proc/PID/stat) cannot.
struct Process {
  pid_t pid = 0;
  std::uint64_t start = 0;
  bool operator==(const Process&) const = default;
};

struct Record {
  Process process;
  std::vector<std::filesystem::path> folders;
};

std::string format(const Record& record);
// The record's text back; nullopt for anything else.
std::optional<Record> parse(std::string_view text);

// The start time of `pid`; nullopt when there is no such process, an error
// when /proc cannot tell.
Result<std::optional<std::uint64_t>> startTime(pid_t pid);
// This process.
Process self();
// Whether `process` may still run: false only when its id is free or now
// belongs to a process started at another time.
bool running(const Process& process);

// Whether `folder` is one of ours that a record may name: directly inside
// `tmp`, named with a share or drag prefix.
bool recordable(const std::filesystem::path& folder, const std::filesystem::path& tmp);

// Removes `tmp`/`name` and what it holds without following links; only a
// real folder owned by this user. True when it is gone.
bool removeFolder(const std::filesystem::path& tmp, const std::string& name);

// Reads every record in `records`, removes the folders of processes no
// longer running that lie in `tmp`, and deletes their records (a record
// keeps folders that lie elsewhere and still exist, for a start that uses
// that temporary folder). Returns the folders removed.
std::vector<std::filesystem::path> removeLeftovers(const std::filesystem::path& records,
                                                   const std::filesystem::path& tmp);

// Removes leftovers, then records this process's folders in `records` from
// now on (note and forget do nothing before). Without a records folder
// nothing is removed or recorded.
void start(const std::optional<std::filesystem::path>& records);
// A folder made (ShareFolder::create) and removed (ShareFolder::remove).
void note(const std::filesystem::path& folder);
void forget(const std::filesystem::path& folder);
// Stops recording (tests).
void stop();

}  // namespace zorla::LeftoverFolders
