#pragma once
// The versions of a document window's saved file: keeping the file as a
// version before a save replaces it, listing them, handing one (or the saved
// file itself) to the page, and the version browser sheet. Owned by its
// window; main thread only.
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "main/ports/VersionStore.h"
#include "main/versions/VersionsHost.h"
#include "projectmodel/Result.h"

namespace zorla {

class VersionBrowser;

class WindowVersions {
 public:
  explicit WindowVersions(VersionsHost& host) : host_(host) {}
  ~WindowVersions();
  WindowVersions(const WindowVersions&) = delete;
  WindowVersions& operator=(const WindowVersions&) = delete;

  VersionsHost& host() { return host_; }

  // Keeps what `file` holds now as a version, right before a project write
  // replaces it with `replacement`; nothing when there is no file yet, when
  // it already holds `replacement` (the save changes nothing) or in
  // self-test runs.
  void recordSystemVersion(const std::filesystem::path& file, std::string_view replacement);
  // Versions of the saved file: newest first, undated ones last; none
  // without a file.
  std::vector<FileVersion> systemVersions() const;
  // Hands a version's project text to the page as one undoable edit;
  // failures are shown on the window.
  void restoreSystemVersion(const FileVersion& version);
  // Hands the saved file's project text to the page in place of the
  // document; on success the session's fingerprint is that file's.
  void revertToSaved();
  // The shared last step of both: the bytes must be a project of the
  // document the page reported, then `request` carries their text to the
  // page. `completion` runs once the page has taken it; a page failure is
  // shown on the window instead.
  static constexpr std::string_view kRestoreCall = "return await window.__studioNative(request,raw);";
  Result<void> restoreBytes(std::string_view bytes, std::string_view request = "restore-version",
                            std::function<void()> completion = nullptr);
  // Opens the version browser of the saved file as this window's sheet.
  void browseVersions();
  // Keeps `browser` as this window's version browser and shows it as the
  // window's sheet until that sheet ends.
  void showVersionBrowser(std::shared_ptr<VersionBrowser> browser);
  const std::shared_ptr<VersionBrowser>& versionBrowser() const { return versionBrowser_; }

 private:
  VersionsHost& host_;
  std::shared_ptr<VersionBrowser> versionBrowser_;
};

}  // namespace zorla
