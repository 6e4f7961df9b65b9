#pragma once
// One self-test run: it lives from launch to the end of the process, drives
// the real application through its windows, menus and ports as a person
// would, and prints one report. It answers the application's self-test
// questions (SelfTestHooks) in a person's place. Its groups and steps are its
// own functions, defined under main/selftest/ (the harness core here, one
// folder per run: clipboard/, integration/, acceptance/).
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/menus/MenuModel.h"
#include "main/ports/Pasteboard.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/SyntheticInput.h"
#include "main/selftest/SmokeHooks.h"
#include "projectmodel/Json.h"

namespace zorla {

class DocumentWindow;
class LaunchArguments;
class Studio;
struct SmokeImage;

class SelfTestRun final : public SelfTestHooks, public std::enable_shared_from_this<SelfTestRun> {
 public:
  explicit SelfTestRun(Studio& app);
  SelfTestRun(const SelfTestRun&) = delete;
  SelfTestRun& operator=(const SelfTestRun&) = delete;
  // Makes a run for a launch that asks for one and installs it in `app`;
  // none for an ordinary launch.
  static std::shared_ptr<SelfTestRun> install(Studio& app);

  // The application the run drives.
  Studio& app() { return app_; }
  const Studio& app() const { return app_; }
  const LaunchArguments& arguments() const;
  // What the steps set for the application to find, and keep between them.
  SmokeHooks& hooks() { return hooks_; }

  // The application's self-test questions.
  bool running() const override { return true; }
  bool leavesSavedFilesAlone() const override;
  Pasteboard* pasteboard() override;
  std::optional<int> takeAlertResponse() override;
  std::optional<int> takeConflictResponse() override;
  std::optional<std::filesystem::path> saveDirectory() const override;
  bool cancelsSavePanels() const override;
  bool waitsForHelperArchive() const override;
  void helperArchiveEnded(const std::string& name, int response) override;
  std::optional<std::vector<std::filesystem::path>> fileChooserOpened() override;
  std::optional<ScreenColor> screenColor() const override;
  std::optional<std::vector<std::filesystem::path>> recentProjects() const override;
  void shareServicesOffered(int count) override;
  bool quitsAtOnce() const override;
  void quitEnded(bool quit) override;
  void terminating() override;
  void windowReady(const std::shared_ptr<DocumentWindow>& window) override;

  // Every ready message of the run lands here.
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

 private:
  Studio& app_;
  SmokeHooks hooks_;
};

}  // namespace zorla
