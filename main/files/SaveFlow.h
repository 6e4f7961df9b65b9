#pragma once
// One "save" request of the page, from its checks to its one reply. Projects
// ("ixa") go to the window's bound file, or to a file chosen in a save panel,
// under the project lock: a save to the bound file must still find the
// revision the window last knew, a changed or removed file raises the conflict
// question, and the file on disk is kept as a version only when the write
// goes ahead and changes it. Every other allowed
// format is an export, written atomically to a file chosen in a save panel.
// A window runs one save at a time (SaveHost::saveInFlight); every path
// that set it clears it right before the reply. The flow reaches its window
// and the application only through SaveHost.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/files/SaveHost.h"
#include "main/ports/BridgeReply.h"
#include "projectmodel/Error.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class SaveFlow : public std::enable_shared_from_this<SaveFlow> {
 public:
  // "data" must be shorter than this many UTF-8 bytes, counted before decoding.
  static constexpr std::size_t kMaxDataBytes = 150'000'000;

  static constexpr std::string_view kNotOpened = "The document has not finished opening";
  static constexpr std::string_view kInvalidRequest = "Another save is in progress or export is invalid";
  static constexpr std::string_view kUnsupportedFormat = "Unsupported format";
  static constexpr std::string_view kInvalidData = "Invalid file data";
  static constexpr std::string_view kOtherProject = "The saved project does not belong to this window";

  // The lower-case file-name extensions the page may save; "ixa" is the
  // project format, every other one an export.
  static const std::set<std::string, std::less<>>& exportExtensions();

  // Asks the page to name a document that has no name of its own after the
  // file `fileName` ("Board.ixa" names it "Board"); the page answers with
  // the renamed project's text, or null when it kept its name.
  static constexpr std::string_view kFileNameCall = "return await window.__studioNative('file-name',value);";
  // Asks the page for its project's text as it would be named after the file
  // `value`, without taking the name: a save names the document
  // (kFileNameCall) only once the file is written. The
  // answer is that text, or null.
  static constexpr std::string_view kSaveNameCall = "return await window.__studioNative('save-name',value);";
  // Tells the page how a save or export it asked for ended at its file:
  // {name, saved} and, when it failed, the notice that says why in plain words.
  static constexpr std::string_view kSavedFileCall = "return await window.__studioNative('saved-file',value);";

  // Alerts for a write that failed at its destination.
  static constexpr std::string_view kSaveTitle = "Unable to save project";
  static constexpr std::string_view kExportTitle = "Unable to export";
  static constexpr std::string_view kChangedMessage = "The saved project changed outside Zorla.";
  static constexpr std::string_view kRemovedMessage = "The saved project was removed outside Zorla.";
  static constexpr std::string_view kConflictInformative =
      "Overwrite replaces that external version with this window's contents. Save As keeps a separate copy.";
  // The conflict sheet's buttons, in order; the first is the default.
  enum ConflictButton { kCancel = 0, kSaveAs = 1, kOverwrite = 2 };

  // The destination is the bound file of another open window.
  static Error openElsewhereError();
  // The window stopped showing the project while it was being saved.
  static Error documentChangedError();
  // ".fig" files are import sources and are never written.
  static Error figTargetError();
  // An export must not replace a project: that would bypass the project lock
  // and the conflict question.
  static Error exportOverProjectError();

  // The last path component of a suggested name: the part after the last
  // "/", a trailing "/" ignored ("../Board.PNG" gives "Board.PNG").
  static std::string fileName(std::string_view name);
  // The lower-cased text after the last "." of a file name; "" without one.
  static std::string format(std::string_view fileName);
  // An absolute path with "." and ".." removed, then symbolic links resolved
  // as far as the path exists.
  static Result<std::filesystem::path> resolve(const std::filesystem::path& path);
  // The page's notice for a save or export of `fileName` that failed with
  // `error`: what failed, with the file's name, and what the user can do.
  static std::string failureNotice(std::string_view fileName, const Error& error, bool project);

  // Checks `request` for the window behind `host` and, when it passes,
  // starts the save. The reply comes now for a refused request, later
  // otherwise. The flow holds the host only weakly: a window that goes away
  // ends it.
  static void start(const std::shared_ptr<SaveHost>& host, const json::Object& request, BridgeReply reply);

  SaveFlow(std::weak_ptr<SaveHost> host, std::string fileName, std::string format, std::string bytes,
           std::optional<std::string> projectId, BridgeReply reply);

 private:
  void chooseDestination();
  void panelEnded(const std::optional<std::filesystem::path>& fixed, const std::vector<std::filesystem::path>& files,
                  bool ok);
  // A project saved to a file it was not saved to before: the text written
  // names a document without a name of its own after the file; the page
  // takes that name only once the write succeeded.
  void nameAfter(const std::filesystem::path& destination);
  void write(const std::filesystem::path& destination, const std::optional<std::string>& expected,
             bool checkRevision);
  Result<void> guardedWrite(SaveHost& host, const std::filesystem::path& destination,
                            const std::optional<std::string>& expected, bool checkRevision);
  void written(SaveHost& host, const std::filesystem::path& destination);
  void askAboutConflict(SaveHost& host, std::filesystem::path destination, std::optional<std::string> revision);
  void conflictAnswered(int button, const std::filesystem::path& destination,
                        const std::optional<std::string>& revision);
  // Tells the page how the write to `destination` ended, then answers it:
  // the page's notices name the file the user chose and say why it failed.
  void tellPage(SaveHost& host, std::string_view call, json::Value value, std::function<void()> then);
  // Clears the window's saveInFlight and answers the page.
  void finish(json::Value value);
  void fail(const Error& error);
  // The window's host while the window is open.
  std::shared_ptr<SaveHost> openHost() const;

  std::weak_ptr<SaveHost> host_;
  std::string fileName_;
  std::string format_;
  std::string bytes_;
  // Present for a project save: the id the bytes carry.
  std::optional<std::string> projectId_;
  // The name of the chosen file the bytes were named after (nameAfter).
  std::optional<std::string> namedAfter_;
  BridgeReply reply_;
};

}  // namespace zorla
