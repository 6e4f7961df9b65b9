#pragma once
// The application object: launch, application-wide state, the list of open
// document windows, and the helpers every other part calls. One exists for
// the life of the process; it runs on the main thread only.
#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/color/SystemAccent.h"
#include "main/files/ProjectEnvelope.h"
#include "main/fonts/StudioFonts.h"
#include "main/links/VersionLinks.h"
#include "main/menus/MenuModel.h"
#include "main/menus/StudioMenuBar.h"
#include "main/ports/AccentSource.h"
#include "main/ports/Appearance.h"
#include "main/ports/AppHost.h"
#include "main/ports/ColorSampler.h"
#include "main/ports/BackgroundQueue.h"
#include "main/ports/Defaults.h"
#include "main/ports/EditorServer.h"
#include "main/ports/FontRegistry.h"
#include "main/ports/LinkSource.h"
#include "main/ports/MainQueue.h"
#include "main/ports/MenuBarPort.h"
#include "main/ports/NativeServices.h"
#include "main/ports/Panels.h"
#include "main/ports/Pasteboard.h"
#include "main/ports/Printing.h"
#include "main/ports/ExportedPageViewer.h"
#include "main/ports/ProcessRunner.h"
#include "main/ports/RecentDocuments.h"
#include "main/ports/RecentProjects.h"
#include "main/ports/SharePicker.h"
#include "main/ports/Sheets.h"
#include "main/ports/SyntheticInput.h"
#include "main/ports/SystemActions.h"
#include "main/ports/VersionBrowserView.h"
#include "main/ports/VersionStore.h"
#include "main/ports/VideoFrames.h"
#include "main/ports/WindowFactory.h"
#include "main/studio/LaunchArguments.h"
#include "main/studio/SmokeHooks.h"
#include "main/tabs/StudioTabs.h"
#include "main/tabs/TabGroups.h"
#include "main/window/WindowSession.h"
#include "projectmodel/Json.h"
#include "projectmodel/Result.h"

namespace zorla {

class ClipboardShare;
class DocumentWindow;
class StudioServiceHosts;
class Menu;
struct MenuItem;
struct SmokeImage;

struct StudioServices {
  MainQueue& queue;
  Defaults& defaults;
  Sheets& sheets;
  Panels& panels;
  WindowFactory& windows;
  AppHost& app;
  RecentDocuments& recents;
  // Earlier states of saved projects, kept before each project write.
  VersionStore& versions;
  FontRegistry& fonts;
  // The desktop clipboard, and the private one of self-test runs.
  Pasteboard& generalPasteboard;
  Pasteboard& smokePasteboard;
  EditorServerFactory serverFactory;
  // Menus: their drawing, the recent projects they list, the desktop's own
  // window actions and the services behind native commands. The platform
  // sets them after construction; without them the menus live in the model
  // only and native commands find no service.
  MenuBarPort* menuBar = nullptr;
  RecentProjects* recentProjects = nullptr;
  SystemActions* systemActions = nullptr;
  NativeServices* nativeServices = nullptr;
  // The screen colour sampler and the desktop's accent colour; without them
  // sampling reports that it cannot run and the page keeps its own accent.
  ColorSampler* colorSampler = nullptr;
  AccentSource* accentSource = nullptr;
  // The application's light or dark appearance; without it the appearance
  // cannot be forced and stays the desktop's.
  Appearance* appearance = nullptr;
  // The worker that encodes and writes live-context sidecars; without it
  // nothing is published.
  BackgroundQueue* background = nullptr;
  // Printing and the share picker; without them a print fails as a job that
  // cannot be prepared, and a share is written but its picker reports that
  // it cannot open.
  Printing* printing = nullptr;
  SharePicker* sharePicker = nullptr;
  // Version links from the desktop; without it none arrive.
  LinkSource* links = nullptr;
  // The version browser's window; without it versions cannot be browsed.
  VersionBrowserViews* versionBrowsers = nullptr;
  // Child processes, which only the integration run starts (its outside
  // automation tool); without it the tool cannot be started.
  ProcessRunner* processes = nullptr;
  // Frames of video files, which only the acceptance run's video group
  // decodes, on the background worker; without it the group cannot run.
  VideoFrames* videoFrames = nullptr;
  // Made-up mouse and key events for the acceptance run; without it they
  // cannot be sent.
  SyntheticInput* input = nullptr;
  // Exported pages opened from disk, away from the editor, for the
  // acceptance run's package group; without it they cannot be opened.
  ExportedPageViewer* exportedPages = nullptr;
};

class Studio : public std::enable_shared_from_this<Studio>, public MenuResponder, public MenuDelegate {
 public:
  static constexpr std::string_view kSessionsKey = "TessaronWindowSessions";
  static constexpr std::string_view kPersistenceKey = "ApplePersistenceIgnoreState";
  static constexpr std::array<std::string_view, 4> kWindowCommands = {"new", "new-whiteboard", "new-slides",
                                                                      "sample"};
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

  bool smoke() const { return arguments_.smoke(); }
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
  SmokeHooks& hooks() { return hooks_; }
  // What a running self-test answers in a person's place; the product's own
  // answers outside a run.
  SelfTestHooks& selfTest() { return selfTestAnswers_; }
  const SelfTestHooks& selfTest() const { return selfTestAnswers_; }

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
  // Receives the end of a lifecycle self-test run, which prints its report;
  // the self-test harness sets it.
  void setLifecycleFinisher(std::function<void()> finisher) { lifecycleFinisher_ = std::move(finisher); }
  void finishLifecycle() {
    if (lifecycleFinisher_) lifecycleFinisher_();
  }

  // Routing and opening, as far as the page's messages need them.
  void command(std::string_view id);
  Result<void> chooseOpen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> completion);
  Result<bool> openRaw(std::string_view raw);
  bool openURL(const std::filesystem::path& file);
  // openURL, keeping the reason a file failed.
  std::optional<Error> openURLFailure(const std::filesystem::path& file);
  // The envelope check of project text (ProjectEnvelope::check).
  static Result<ProjectEnvelope> project(std::string_view bytes);
  // A bounded read of a project file, then the envelope check.
  static Result<ProjectEnvelope> readProject(const std::filesystem::path& file);
  // Installed fonts (main/fonts/): the face records of one family, and the
  // 0.3 s debounced "fonts-changed" notice to every ready page.
  StudioFonts& fonts() { return fonts_; }
  // Starts the once-a-second look at every window's saved file and live
  // context (main/live/); self-test runs have none but the integration run.
  void startLiveTimer();
  // Every ready message of a self-test run lands here.
  void runSmoke(const std::shared_ptr<DocumentWindow>& window);

  // Self-test harness (main/selftest/). Every failure ends the process
  // through smokeFail; check answers whether the run goes on.
  using SmokeStep = std::function<void(std::function<void()> next)>;
  static constexpr double kUntilSeconds = 12;
  bool check(bool ok, std::string_view label);
  void smokeFail(std::string_view message);
  void smokeTerminate();
  // Runs `script` as the body of an async function in the window's page.
  void smokeJS(DocumentWindow& window, std::string script, std::function<void(zorla::json::Value)> then);
  void js(DocumentWindow& window, std::string script, std::function<void(std::optional<zorla::json::Value>)> then);
  // The one report line on standard output.
  void smokeReport(const zorla::json::Object& report);
  void runSteps(std::vector<SmokeStep> steps, std::function<void()> done);
  void until(std::string label, double seconds, std::function<bool()> condition, std::function<void()> then);
  void until(std::string label, std::function<bool()> condition, std::function<void()> then) {
    until(std::move(label), kUntilSeconds, std::move(condition), std::move(then));
  }
  void later(double seconds, std::function<void()> block);
  // Menu helpers: they return normally or end the run, so a caller never
  // sees a missing menu or item. integrationMenu is the submenu of the main
  // menu's first item with that title; menuItem finds a command id or a
  // title; invoke validates the menu, then chooses the item as a person would.
  std::shared_ptr<Menu> integrationMenu(std::string_view title);
  std::shared_ptr<MenuItem> menuItem(Menu& menu, std::string_view key);
  void invoke(Menu& menu, std::string_view key);
  // Polls the page expression `condition` in one page script, up to 100
  // times 25 ms apart, then continues; a condition that never holds ends the
  // run with the script's error.
  void clipboardWait(DocumentWindow& window, std::string_view condition, std::function<void()> then);
  // A 3 by 2 image of (204, 51, 102) at half alpha, encoded as the MIME type
  // `type` (default: TIFF when rotated, else PNG); rotated images carry EXIF
  // orientation 6, so they stand 2 by 3. None when encoding failed; HEIC is
  // empty when this build cannot encode it.
  static std::optional<std::string> clipboardRasterFixture(bool rotated,
                                                           std::optional<std::string_view> type = std::nullopt);
  // Empties the private board of self-test runs, then puts exactly `item` on it.
  void clipboardPut(PasteboardItem item);
  // The integration run (main/selftest/integration/): its fixture project,
  // a page command that continues once it resolved, and its steps.
  static std::string integrationProject(std::string_view name = "Integration", std::string_view fontFamily = "Inter");
  void command(DocumentWindow& window, std::string_view id, std::function<void()> then);
  void runIntegrationSteps(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                           const std::filesystem::path& folder);
  void integrationReport(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                         const std::filesystem::path& folder);
  void integrationMenus(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void integrationAccelerators(std::function<void()> next);
  void integrationMenuState(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  // Fonts installed and removed while the page shows the project: for this
  // process, then in the user's font folder (integrationUserFont).
  void integrationFonts(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void integrationUserFont(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& probe,
                           std::function<void()> next);
  // Pinch gestures zooming the canvas, and the page following the
  // application's appearance (IntegrationGestures.cpp).
  void integrationPinch(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void integrationAppearance(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  // The outside automation tool and careless outside writers
  // (AutomationTool.cpp). runCli starts the tool from the checkout named by
  // ZORLA_SMOKE_REPO with `arguments` and `input` on its standard input, and
  // hands its JSON object answer to `completion` on the main queue; every
  // failure ends the run. writeExternal and writeExternal2 rewrite a project
  // file's top-level keys atomically, without the lock or a revision check.
  static constexpr std::string_view kSmokeRepoVariable = "ZORLA_SMOKE_REPO";
  void runCli(std::vector<std::string> arguments, std::string input,
              std::function<void(zorla::json::Object)> completion);
  void writeExternal(const std::filesystem::path& url, const std::function<void(zorla::json::Object&)>& change);
  void writeExternal2(const std::filesystem::path& url, std::string_view data,
                      const std::function<void(zorla::json::Object&)>& change);
  // Live-context sharing (IntegrationLive.cpp), continued by liveDirtyStep.
  void integrationLive(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                       std::function<void()> next);
  void liveDirtyStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                     std::function<void()> next);
  // The sidecar of `project` as an object; none when it is missing,
  // unreadable, not JSON or not an object.
  static std::optional<zorla::json::Object> liveRecord(const std::filesystem::path& project);
  // The pixel size of an image record {"data": strict Base64 PNG, "width",
  // "height"} whose integers match the decoded image; none otherwise.
  static std::optional<std::pair<int, int>> decodedPng(const zorla::json::Value* value);
  // Sets the window's sharing directly (no consent sheet) and makes the next
  // publish a whole snapshot.
  void session(DocumentWindow& window, bool share);
  // Window tabs (IntegrationTabs.cpp), continued by integrationTabRestore.
  void integrationTabs(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void integrationTabRestore(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  // Versions, printing and sharing, and outside changes of the saved file
  // (IntegrationVersions.cpp, IntegrationDelivery.cpp, IntegrationDiskSync.cpp).
  void integrationVersions(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                           std::function<void()> next);
  void integrationPrint(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> next);
  void integrationShare(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void integrationDiskSync(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                           std::function<void()> next);
  void mcpWriterStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                     const std::filesystem::path& lock, std::function<void()> next);
  void dirtySyncStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                     std::function<void()> next);
  void busySyncStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                    std::function<void()> next);
  // The acceptance run (main/selftest/acceptance/): a table of named groups,
  // each driving one editor feature end to end in the run's window.
  static constexpr double kAcceptanceWatchdogSeconds = 420;
  static constexpr std::string_view kAcceptanceVariable = "ZORLA_ACCEPTANCE";
  struct AcceptanceRow {
    std::string name;
    SmokeStep step;
  };
  std::vector<AcceptanceRow> acceptanceSteps(const std::shared_ptr<DocumentWindow>& window,
                                             const std::filesystem::path& folder);
  // The group names ZORLA_ACCEPTANCE keeps; none when it is unset.
  static std::optional<std::set<std::string, std::less<>>> acceptanceFilter();
  void acceptanceFinish();
  // Page helpers: the prelude of six functions every group script may call,
  // a script run after it, a fixture loaded until its fonts settle, an export
  // through the page's export dialog, and the open dialog closed.
  static const std::string_view domHelpers;
  void page(DocumentWindow& window, std::string body, std::function<void(std::optional<zorla::json::Value>)> then);
  void loadDocument(DocumentWindow& window, std::string project, std::function<void()> then);
  void clickExport(DocumentWindow& window, std::string_view format, std::function<void()> then);
  void closeDialog(DocumentWindow& window, std::function<void()> then);
  // The acceptance fixture: one page "Artwork" with two frames, a red card
  // and a text; `extra` and `pageExtra` replace keys, `edit` the node list.
  static std::string acceptanceDocument(std::string_view id, std::string_view name, zorla::json::Object extra = {},
                                        zorla::json::Object pageExtra = {},
                                        const std::function<void(zorla::json::Array&)>& edit = nullptr);
  // File, image and process helpers; each ends the run when it cannot do its job.
  void saved(const std::filesystem::path& folder, std::string name, double seconds,
             std::function<void(std::filesystem::path, std::string)> then);
  void zipEntries(const std::filesystem::path& archive, std::function<void(std::vector<std::string>)> then);
  static std::optional<SmokeImage> decoded(std::string_view bytes);
  // The stored red, green and blue bytes of one pixel; none once the run failed.
  std::optional<std::array<int, 3>> sample(const SmokeImage& image, int x, int y);
  static bool close(const std::vector<int>& a, const std::vector<int>& b, int tolerance);
  std::optional<int> rendererPid(DocumentWindow& window);
  void killRenderer(DocumentWindow& window);
  // The file groups: open panel, Save As, exports and save formats, and the
  // exported web font.
  void acceptOpenPanel(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                       std::function<void()> done);
  void acceptSaveAs(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                    std::function<void()> done);
  void acceptDesignExports(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> done);
  void acceptSaveFormats(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> done);
  void acceptExportedFont(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                          std::function<void()> done);
  // The video group: the page's animation saved as MP4 and WebM; the MP4's
  // frames decoded and compared off the main thread, then one check. Its
  // fixture is the acceptance fixture whose card slides right for a second.
  static std::string animatedDocument();
  void acceptVideo(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                   std::function<void()> done);
  void acceptMp4(const std::filesystem::path& file, std::function<void()> then);
  // Recovery: an edit journalled before a real kill of the page's process,
  // its undo and save, safe mode after two killed starts; and undo history
  // kept across Reopen Closed Window.
  void acceptCrash(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                   std::function<void()> done);
  void acceptCrashUndo(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                       std::function<void()> done);
  void acceptSafeMode(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptUndoReopen(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  // Canvas workflow and spec pages (AcceptanceWorkflow.cpp, AcceptanceBlockPages.cpp):
  // frames, rectangles and a text drawn with tools and real input, Undo and
  // Redo from the Edit menu; a spec typed as blocks, painted and saved.
  void acceptWorkflow(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                      std::function<void()> done);
  void acceptSpec(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                  std::function<void()> done);
  // A real design file (ZORLA_SMOKE_SPEC_FILE; without it nothing) opened,
  // its import saved with its spec layers, painted and opened as blocks by a
  // double-click (AcceptanceImportedBlockPages.cpp).
  void acceptSpecFile(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                      std::function<void()> done);
  // Drops, drag-out and installed faces (AcceptanceDrops.cpp,
  // AcceptanceDragOut.cpp, AcceptanceFaces.cpp): files dropped on the window
  // with a real drag (one at a time; `done` after the release), the drop
  // group, the installed faces of a system family, and the export preview
  // dragged out as a named file.
  void dropOnWindow(DocumentWindow& window, std::vector<std::filesystem::path> files, double x, double y,
                    std::function<void()> done);
  void acceptDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                  std::function<void()> done);
  void acceptInstalledFaces(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptDragOut(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                     std::function<void()> done);
  // The interface group (AcceptanceInterface.cpp): media queries that
  // follow the desktop, a real click at 125 % scale, element full screen.
  void acceptInterface(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  // The keyboard group (AcceptanceKeyboard.cpp): the Emoji & Symbols item,
  // real Tab and Shift-Tab through the page's controls.
  void acceptKeyboard(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  // The services group (AcceptanceServices.cpp, AcceptanceVersions.cpp,
  // AcceptanceScale.cpp): six steps in the run's window, each handing on to
  // the next; the last calls `done`.
  void acceptServices(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                      std::function<void()> done);
  void acceptAccent(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void acceptShareKinds(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void acceptVersionLink(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> next);
  void acceptBrowser(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                     std::function<void()> next);
  void acceptLargeScale(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next);
  void acceptHelperPermission(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                              std::function<void()> next);
  // A page-script fragment that picks an interface scale in Preferences and
  // closes them again.
  static std::string interfaceScale(std::string_view scale, int pauseMs);
  // At interface scale `scale`, a real click in the middle of the fixture's
  // second frame; once the window reports a selection ("Timed out: " and
  // `waitLabel` otherwise), the scale goes back to 1 and `then` gets the
  // selected layer row's text. No point from the page ends the run with
  // `noPoint`.
  void clickAtScale(const std::shared_ptr<DocumentWindow>& window, std::string_view scale, std::string noPoint,
                    std::string waitLabel, std::function<void(std::string)> then);
  // The acceptance run's input helpers (selftest/acceptance/AcceptanceInput.cpp):
  // one mouse event at a point of the window's web view, and a key down and up
  // per character. An event that cannot be sent fails the run ("mouse event",
  // "key event"); the answer is whether the run goes on.
  bool mouse(DocumentWindow& window, MouseEventType type, double x, double y, std::uint32_t modifiers = 0);
  bool key(DocumentWindow& window, std::string_view characters, std::uint16_t keyCode, std::uint32_t modifiers = 0);
  // The timing groups (selftest/acceptance/AcceptanceTiming.cpp): "zoom",
  // "open-lag", "glide" and "glide-images". zoomPage turns the fixture's
  // nodes into six frames of 53 rows; scroll sends one wheel notch at a
  // point of the view ("wheel event" when it cannot).
  static void zoomPage(zorla::json::Array& nodes);
  bool scroll(DocumentWindow& window, double x, double y, int value, std::uint32_t modifiers);
  void acceptWheelZoom(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptOpenLag(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptWheelGlide(const std::shared_ptr<DocumentWindow>& window, bool images, std::function<void()> done);
  // The package group "zip" (AcceptancePackages.cpp, AcceptancePackageWindows.cpp,
  // ExportedPages.cpp): a prototype and a site archive opened from disk in a
  // viewer with nothing of the editor, a PowerPoint deck and a brand's asset
  // archive, each saved through the native save flow. `unzipped` fills the
  // folder beside an archive; `openExported` runs `script` in `file` shown
  // with read access to `root` and hands back its result.
  void unzipped(const std::filesystem::path& archive, std::function<void(std::filesystem::path)> then);
  void openExported(const std::filesystem::path& file, const std::filesystem::path& root, std::string script,
                    std::function<void(std::optional<zorla::json::Value>)> then);
  void acceptProjectZips(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> done);
  void acceptPrototypeZip(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                          std::function<void()> done);
  void acceptSiteZip(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                     std::function<void()> done);
  void acceptPowerPoint(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> done);
  void acceptBrand(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                   std::function<void()> done);
  // Shader, code and painter groups (AcceptanceShaders.cpp, AcceptanceCode.cpp):
  // a mesh shader fill through real WebGL, exported, its context lost and
  // restored, and its GPU process killed where WebGL has one; code layers run
  // only on Run in an opaque frame, their preview saved from the real
  // rendering or, when the guest's canvas is refused, from the DOM painter.
  static std::string shaderDocument();
  void acceptShaders(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                     std::function<void()> done);
  void acceptContextLoss(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptGpuProcessLoss(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptCodeLayer(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                       std::function<void()> done);
  void acceptCodePainter(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> done);
  // The colour groups (AcceptanceDisplayP3.cpp, AcceptanceColorStyle.cpp,
  // AcceptanceSampler.cpp): "p3", a Display P3 project drawn colour-managed
  // and exported as a P3-tagged PNG; "color-style", a fill saved as a style
  // two layers share; "sampler", Edit › Sample Screen Color into the recent
  // colours and an open colour picker, its P3 part in a P3 project.
  void acceptDisplayP3(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                       std::function<void()> done);
  void acceptColorStyle(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> done);
  void acceptSampler(const std::shared_ptr<DocumentWindow>& window, std::function<void()> done);
  void acceptSamplerP3(const std::shared_ptr<DocumentWindow>& window, const std::shared_ptr<Menu>& menu,
                       std::function<void()> done);
  // The design-file drop groups "pdf" and "sketch" (AcceptanceDrops.cpp): a
  // cairo PDF page and a .sketch archive made by /usr/bin/zip, each dropped
  // on the canvas, read by the page's worker, reviewed and opened.
  void acceptPdfDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                     std::function<void()> done);
  void acceptSketchDrop(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                        std::function<void()> done);
  // The plug-in and widget groups (AcceptancePlugins.cpp): packages written
  // into the run's folder, imported through the page's file input and run in
  // its sandbox worker; the plug-in group goes on to its interface part.
  std::filesystem::path pluginPackage(const std::filesystem::path& folder, std::string_view name,
                                      const zorla::json::Object& package);
  void acceptPlugin(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                    std::function<void()> done);
  void acceptPluginInterface(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                             std::function<void()> done);
  void acceptWidget(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                    std::function<void()> done);
  // The ax group (selftest/acceptance/AcceptanceAccessibility.cpp): our
  // accessibility tree read by zorla-ax-probe, run from beside the program.
  void acceptAccessibility(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> done);
  // The runs the flags select.
  void runAcceptanceSmoke(const std::shared_ptr<DocumentWindow>& window);
  void runFigImportSmoke(const std::shared_ptr<DocumentWindow>& window);
  void runIntegrationSmoke(const std::shared_ptr<DocumentWindow>& window);
  void runClipboardSmoke(const std::shared_ptr<DocumentWindow>& window);
  void runLifecycleSmoke(const std::shared_ptr<DocumentWindow>& window);
  void runRendererRestartSmoke(const std::shared_ptr<DocumentWindow>& window);
  // The lifecycle run (LifecycleSmoke.cpp, LifecycleChecks.cpp). The check
  // groups answer whether the run goes on.
  void lifecycleQuitWhenIdle(const std::shared_ptr<DocumentWindow>& window,
                             std::optional<std::chrono::nanoseconds> deadline = std::nullopt);
  void finishLifecycleSmoke();
  bool verifyDiskPrimitives();
  void verifySaveGuards(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then);
  void verifyBundledDownload(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then);
  void verifySavedRestore(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then);
  // The standard run.
  void verifyNavigationMenu(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then);
  void verifyTextSearchMenu(const std::shared_ptr<DocumentWindow>& window, std::function<void()> then);
  void waitForCamera(const std::shared_ptr<DocumentWindow>& window, const std::string& expected, bool equal,
                     std::function<void(std::string)> then);
  // False when the main menu did not handle the key and the run has failed.
  bool performNavigationKey(char32_t character, int keyCode);
  void standardReport(const std::shared_ptr<DocumentWindow>& window);

  // Menu bar (StudioMenus.cpp): built once at launch from the editor
  // bundle's command tables.
  void makeMenus();
  // Key equivalent and modifier mask of a shortcut label ("⌘⇧G").
  static std::pair<std::string, std::uint32_t> accelerator(std::string_view label);
  // Appends a command item: target this, action "menuAction:", the command
  // id as represented object.
  std::shared_ptr<MenuItem> add(Menu& menu, std::string title, std::string command, std::string key = "",
                                std::uint32_t mask = MenuModifier::kCommand);
  void addRevertMenu(Menu& menu);
  void addShareMenu(Menu& menu);
  void recentItems(Menu& menu);
  // Refills Revert To: the saved file, the browser, and the active window's
  // 20 newest versions (main/versions/StudioVersions.cpp).
  static constexpr std::size_t kVersionItems = 20;
  void versionItems(Menu& menu);
  // A version item's action: restores its version into the active window.
  void restoreVersion(const MenuItem& sender);
  // What Revert To would list now.
  StudioMenuBar::VersionsShown versionsToShow() const;
  void menuNeedsUpdate(Menu& menu) override;
  // A fresh Dock menu on every call.
  std::shared_ptr<Menu> applicationDockMenu();
  const std::shared_ptr<Menu>& mainMenu() const { return menuBar_.mainMenu; }
  const std::shared_ptr<Menu>& servicesMenu() const { return menuBar_.servicesMenu; }
  const std::shared_ptr<Menu>& windowsMenu() const { return menuBar_.windowsMenu; }
  const std::shared_ptr<Menu>& helpMenu() const { return menuBar_.helpMenu; }
  const std::shared_ptr<Menu>& recentMenu() const { return menuBar_.recentMenu; }
  const std::shared_ptr<Menu>& versionMenu() const { return menuBar_.versionMenu; }
  // Something menu validation reads has changed (a window, its page's
  // state, its session); validation runs on the next turn, once.
  void menuInputsChanged();
  // Validates every menu now, rebuilds Open Recent and the window list when
  // what they show changed, and lets the desktop redraw.
  void validateMenus();
  // Menu actions (StudioCommands.cpp).
  void menuAction(const MenuItem& sender);
  void openRecent(const MenuItem& sender);
  void clearRecent(const MenuItem& sender);
  void performMenuAction(const MenuItem& item) override;
  // Native commands and menu validation (NativeCommands.cpp).
  static const std::set<std::string, std::less<>>& selectionCommands();
  // True for the ten native command ids, whether or not there was anything
  // to act on.
  bool nativeCommand(std::string_view id);
  // Whether `command` sends the id to the active window's page (neither a
  // native command nor one that opens a window).
  static bool reachesPage(std::string_view id);
  bool validateMenuItem(MenuItem& item) override;
  // Shows `label` right-aligned and grey after the item's title.
  static void shortcutLabel(MenuItem& item, std::string_view label);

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
  SmokeHooks hooks_;
  SmokeHookAnswers selfTestAnswers_{*this};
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
  std::function<void()> lifecycleFinisher_;
  StudioMenuBar menuBar_;
  const DocumentWindow* key_ = nullptr;
  const DocumentWindow* main_ = nullptr;
  std::optional<Appearance::Mode> pageAppearance_;
};

}  // namespace zorla
