#pragma once
// The application object: launch, application-wide state, the list of open
// document windows, and the helpers every other part calls. One exists for
// the life of the process; it runs on the main thread only.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/color/SystemAccent.h"
#include "main/files/ProjectEnvelope.h"
#include "main/fonts/StudioFonts.h"
#include "main/links/VersionLinks.h"
#include "main/studio/StudioMenus.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/StudioServices.h"
#include "main/studio/LaunchArguments.h"
#include "main/studio/StudioLiveAndVersionsHost.h"
#include "main/studio/StudioWindowHost.h"
#include "main/tabs/StudioTabs.h"
#include "main/tabs/TabGroups.h"
#include "main/window/WindowSession.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class ClipboardShare;
class DocumentWindow;
class StudioServiceHosts;

class Studio : public std::enable_shared_from_this<Studio> {
 public:
  static constexpr std::string_view kSessionsKey = "TessaronWindowSessions";
  static constexpr std::string_view kPersistenceKey = "ApplePersistenceIgnoreState";
  static constexpr std::array<std::string_view, 4> kWindowCommands = WindowHost::kWindowCommands;
  static constexpr std::string_view kServerFailedTitle = "Unable to start local editor";
  static constexpr std::string_view kPortUnavailable = "Local editor port unavailable: ";

  Studio(StudioServices services, LaunchArguments arguments, std::filesystem::path resources);
  ~Studio();
  Studio(const Studio&) = delete;
  Studio& operator=(const Studio&) = delete;

  // Process entry, before the application exists: an argument ending in
  // "smoke-test" registers the persistence default (never stored).
  static void registerLaunchDefaults(const LaunchArguments& arguments, Defaults& defaults);

  // Launch, in the order the desktop calls them.
  void applicationWillFinishLaunching();
  void applicationDidFinishLaunching();
  // What happens once the loopback server has reported ready or failed.
  void finishLaunching(const std::optional<Error>& startError);
  // Files handed over by the desktop: queued until launch completes.
  void openFiles(const std::vector<std::filesystem::path>& files);
  // A file that did not open, and why (its alert has been shown).
  struct OpenFailure {
    std::filesystem::path file;
    Error error;
    // "PROGRAM: FILE: Unable to open project: DESCRIPTION", the line a
    // command line prints for it.
    std::string line(std::string_view program) const;
  };
  using OpenDone = std::function<void(const std::vector<OpenFailure>& failures)>;
  // The same; `done` learns, once they have been opened, which of them did
  // not open (none when every one did), in the order given.
  void openFiles(const std::vector<std::filesystem::path>& files, OpenDone done);

  const LaunchArguments& arguments() const { return arguments_; }
  const std::filesystem::path& resources() const { return resources_; }
  // The pasteboard clipboard operations use: the private one in self-test
  // runs, else the desktop's.
  Pasteboard& nodePasteboard();
  // Puts a shared file on that pasteboard as a copied file; its folder then
  // stays while the pasteboard offers it, whatever becomes of its window.
  bool offerSharedFile(const std::filesystem::path& file);
  // The share folder the pasteboard offers now, if any.
  std::optional<std::filesystem::path> clipboardShareFolder() const;
  StudioServices& services() { return services_; }
  MainQueue& queue() { return services_.queue; }
  // What a running self-test answers in a person's place; the product's own
  // answers outside a run. A run installs its hooks once, at launch, and the
  // application keeps them for the life of the process.
  SelfTestHooks& selfTest() { return *selfTest_; }
  const SelfTestHooks& selfTest() const { return *selfTest_; }
  void installSelfTest(std::shared_ptr<SelfTestHooks> hooks);
  // The application as its windows see it.
  WindowHost& windowHost() { return windowHost_; }

  // The window to act on: the key one, else the main one, else the last
  // opened, else none.
  std::shared_ptr<DocumentWindow> active() const;
  // JSON text of any value, scalars included; never fails.
  static std::string json(const zorla::json::Value& value);
  // An alert titled `title` with the error in plain words (ErrorWords, not
  // its domain and code): a sheet on `window`, or application-modal without
  // one. The file form names the file the operation was about.
  void showError(std::string_view title, const Error& error, DocumentWindow* window);
  void showFileError(std::string_view title, const std::filesystem::path& file, const Error& error,
                     DocumentWindow* window);
  // An alert with one button: a sheet on `window`, or application-modal
  // without one; nothing happens when it is dismissed.
  void showAlert(Alert alert, DocumentWindow* window);

  const std::vector<std::shared_ptr<DocumentWindow>>& documents() const { return documents_; }
  const std::vector<std::filesystem::path>& pendingFiles() const { return pendingFiles_; }
  bool started() const { return started_; }
  bool restoringSessions() const { return restoringSessions_; }
  bool quitting() const { return quitting_; }
  const std::vector<WindowSession>& quitSessions() const { return quitSessions_; }
  const std::optional<WindowSession>& lastClosed() const { return lastClosed_; }

  // Windows and sessions.
  std::shared_ptr<DocumentWindow> createWindow(WindowSession session, zorla::json::Object bootstrap);
  void restore(const WindowSession& session, std::function<void()> done);
  void persistSessions();
  void closed(DocumentWindow& window);
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  // The session a window leaves for the next launch when the application
  // quits; none when its unsaved, fileless changes were discarded.
  std::optional<WindowSession> sessionForQuit(const DocumentWindow& window) const;
  // "Reopen Closed Window": the last closed window comes back, once.
  void reopenClosed();

  // Quitting (StudioQuit.cpp). The Quit action, its shortcut and SIGTERM and
  // SIGINT all call terminate(), which asks applicationShouldTerminate(): end
  // now, cancel, or later, once the quit sequence has closed every window.
  enum class TerminateReply { now, cancel, later };
  void terminate();
  TerminateReply applicationShouldTerminate();
  // Closes `windows` one at a time through the close question; any refusal
  // cancels the quit.
  void closeForQuit(std::vector<std::weak_ptr<DocumentWindow>> windows);
  // The answer to a request that was told "later".
  void replyToApplicationShouldTerminate(bool shouldTerminate);
  void applicationWillTerminate();

  // Routing and opening, as far as the page's messages need them.
  void command(std::string_view id);
  Result<void> chooseOpen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> completion);
  Result<bool> openRaw(std::string_view raw);
  bool openURL(const std::filesystem::path& file);
  // openURL, keeping the reason a file failed.
  std::optional<Error> openURLFailure(const std::filesystem::path& file);
  // A bounded read of a project file, then the envelope check.
  static Result<ProjectEnvelope> readProject(const std::filesystem::path& file);
  // Installed fonts (main/fonts/): the face records of one family, and the
  // 0.3 s debounced "fonts-changed" notice to every ready page.
  StudioFonts& fonts() { return fonts_; }
  // The once-a-second look at every window's saved file and live context
  // (main/live/), started by the launch.
  LiveTimer& liveTimer() { return liveTimer_; }

  // The menu bar, the Dock menu and menu validation (StudioMenus.cpp).
  StudioMenus& menus() { return menus_; }
  const StudioMenus& menus() const { return menus_; }
  // What File > Revert To lists (main/versions/).
  RevertMenu& revertMenu() { return revertMenu_; }
  // Native commands (NativeCommands.cpp).
  static const std::set<std::string, std::less<>>& selectionCommands();
  // True for the ten native command ids, whether or not there was anything
  // to act on.
  bool nativeCommand(std::string_view id);
  // Whether `command` sends the id to the active window's page (neither a
  // native command nor one that opens a window).
  static bool reachesPage(std::string_view id);

  // The desktop's accent colour (main/color/SystemAccent.cpp).
  SystemAccent& accent() { return accent_; }
  // The appearance a page reports becomes the application's, so menus,
  // alerts and panels look like the pages. Only a new choice is applied: a
  // report that repeats it leaves an appearance set since then alone.
  void followPageAppearance(Appearance::Mode mode);

  // Window tabs (main/tabs/): the groups, and their life across launches
  // and the Window and View menus' tab items.
  TabGroups& tabs() { return tabs_; }
  StudioTabs& tabActions() { return tabActions_; }

  // Version links (main/links/VersionLinks.cpp).
  VersionLinks& versionLinks() { return versionLinks_; }

  // Key and main window, tracked from the windows' own reports.
  void windowBecameKey(DocumentWindow& window);
  void windowResignedKey(DocumentWindow& window);
  bool isKey(const DocumentWindow& window) const;
  bool isMain(const DocumentWindow& window) const;

 private:
  friend class StudioServiceHosts;
  void restoreSessions(std::shared_ptr<std::vector<WindowSession>> sessions, std::size_t index, bool stored);
  void openPendingAndFinish(bool sessionsStored);
  // Opens what was handed over before launch completed, in order, and
  // answers each request.
  void openPendingFiles();
  // Makes the window key and brings it to the front, without activating
  // the application.
  void bringToFront(DocumentWindow& window);
  // Brings forward the window that shows the project `documentId`, if one does.
  bool bringProjectToFront(std::string_view documentId);
  // The first window, in creation order, that shows the project `documentId`.
  std::shared_ptr<DocumentWindow> projectWindow(std::string_view documentId) const;
  // Requests to open files that arrived before launch completed: how many of
  // pendingFiles_ each one added, and who waits for the outcome.
  struct PendingOpen {
    std::size_t count;
    OpenDone done;
  };
  std::vector<PendingOpen> pendingOpens_;

  StudioServices services_;
  LaunchArguments arguments_;
  std::filesystem::path resources_;
  std::shared_ptr<SelfTestHooks> selfTest_;
  // What the windows reach the application through; it outlives them.
  StudioWindowHost windowHost_{*this};
  std::unique_ptr<EditorServer> server_;
  // Made on the first Copy of a shared file; gone at quit.
  std::unique_ptr<ClipboardShare> clipboardShare_;
  // Before documents_: the windows' tab strips call into it until they go.
  TabGroups tabs_;
  // The application's services and what they ask of it.
  std::unique_ptr<StudioServiceHosts> serviceHosts_;
  SystemAccent accent_;
  StudioFonts fonts_;
  VersionLinks versionLinks_;
  StudioTabs tabActions_;
  std::vector<std::shared_ptr<DocumentWindow>> documents_;
  std::vector<std::filesystem::path> pendingFiles_;
  bool started_ = false;
  bool restoringSessions_ = false;
  bool quitting_ = false;
  std::vector<WindowSession> quitSessions_;
  std::optional<WindowSession> lastClosed_;
  StudioMenus menus_{*this};
  const DocumentWindow* key_ = nullptr;
  const DocumentWindow* main_ = nullptr;
  std::optional<Appearance::Mode> pageAppearance_;
  StudioLiveAndVersionsHost liveAndVersionsHost_{*this};
  LiveTimer liveTimer_{liveAndVersionsHost_};
  RevertMenu revertMenu_{liveAndVersionsHost_};
};

}  // namespace zorla
