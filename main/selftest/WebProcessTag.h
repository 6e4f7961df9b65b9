#pragma once
// Telling which process renders a window's page. WebKit runs its web-content
// processes inside their own pid namespace, so a pid they learn about
// themselves means nothing to us. Instead our web-process extension names
// the process after the page it renders (the kernel's task name, what
// /proc/PID/comm shows), and the application looks for that name among its
// own descendants in /proc.
//
// name() is header-only: the extension, which links nothing of ours,
// includes it too.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla::WebProcessTag {

inline constexpr std::string_view kPrefix = "zwp-";
// The kernel keeps 15 bytes of a task name.
inline constexpr std::size_t kMaxName = 15;

// The task name of a web process while it renders page `pageId`; nullopt for
// a page id too long to fit, which then is never tagged.
inline std::optional<std::string> name(std::uint64_t pageId) {
  std::string tag = std::string(kPrefix) + std::to_string(pageId);
  if (tag.size() > kMaxName) return std::nullopt;
  return tag;
}

// The parent pid in the text of /proc/PID/stat. The task name in parentheses
// is the process's own choice and may hold spaces and ")", so the fields are
// counted from the last ")".
std::optional<pid_t> parentFromStat(std::string_view stat);

// The task name in the text of /proc/PID/comm (one line).
std::string nameFromComm(std::string_view comm);

// Whether process `pid` under `procRoot` ("/proc") is named `tag` and has
// `ancestor` among its parents, grandparents and so on.
bool matches(const std::filesystem::path& procRoot, pid_t pid, pid_t ancestor, std::string_view tag);

// Every process under `procRoot` for which matches() holds.
std::vector<pid_t> find(const std::filesystem::path& procRoot, pid_t ancestor, std::string_view tag);

// The one process that renders page `pageId` for `ancestor`: an error when
// the page id cannot be tagged, or when none or several processes carry the
// tag.
Result<pid_t> findOne(const std::filesystem::path& procRoot, pid_t ancestor, std::uint64_t pageId);

// The task name of the web engine's GPU process ("WebKitGPUProcess" cut to
// the kernel's 15 bytes).
inline constexpr std::string_view kGpuProcessName = "WebKitGPUProces";

// The GPU process that draws a view's WebGL: none unless WebGL is drawn in a
// GPU process at all (`webglInGpuProcess`), so a GPU process started for
// something else is never taken for it; otherwise the one process named
// kGpuProcessName among `ancestor`'s descendants, none when there is none or
// several.
std::optional<pid_t> findGpuProcess(const std::filesystem::path& procRoot, pid_t ancestor, bool webglInGpuProcess);

// Sends `signal` to process `pid` only when it still matches(): the process
// is held through a pidfd before it is checked, and the signal goes through
// that pidfd, so a number that passed to another process is never signalled.
Result<void> signalIfMatches(const std::filesystem::path& procRoot, pid_t pid, pid_t ancestor, std::string_view tag,
                             int signal);

}  // namespace zorla::WebProcessTag
