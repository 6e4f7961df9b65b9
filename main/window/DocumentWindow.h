#pragma once
// One editor window: a top-level window whose whole content is the editor
// page, the bridge between the two, and the per-window state the rest of the
// application reads and writes. Created by Studio::createWindow; main thread
// only. Files: DocumentWindow.cpp (construction, load, apply, the session and
// window events), DocumentWindowBridge.cpp (the bridge's sender check),
// BridgeDispatcher.cpp (what each page message does) and
// DocumentWindowNavigation.cpp (where the page may go, renderer losses,
// alerts, file inputs and the helper archive).
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "main/bridge/BridgeReply.h"
#include "main/color/ColorSampling.h"
#include "main/delivery/DeliveryReply.h"
#include "main/menus/ClipboardCommandOrder.h"
#include "main/menus/ClipboardGrant.h"
#include "main/ports/Printing.h"
#include "main/ports/SharePicker.h"
#include "main/ports/VersionStore.h"
#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"
#include "main/window/DocumentState.h"
#include "main/window/RendererRecovery.h"
#include "main/live/LiveState.h"
#include "main/window/WindowSession.h"
#include "projectmodel/Json.h"

namespace zorla {

class Studio;
class VersionBrowser;
class WindowColors;
class WindowDrops;

class DocumentWindow final : public std::enable_shared_from_this<DocumentWindow>,
                             private WebPortDelegate,
                             private WindowPortDelegate {
 public:
  static constexpr int kWidth = 1480;
  static constexpr int kHeight = 940;
  static constexpr int kMinWidth = 760;
  static constexpr int kMinHeight = 550;
  static constexpr double kCascade = 24;
  static constexpr std::chrono::seconds kLoadTimeout{60};
  static constexpr std::string_view kTabbingIdentifier = "com.dravenholt.cadrix.document";
  static constexpr std::string_view kInitialTitle = "Zorla";
  // A pinch goes to the page as GestureEvents, in the order it happened.
  static constexpr std::string_view kGestureScript = "return window.__studioGesture(phase,scale,x,y);";

  // The lower-case file-name extensions the page may save; "ixa" is the
  // project format, every other one an export.
  static const std::set<std::string, std::less<>>& exportExtensions();
  // The commands a focused text field of the page carries out itself (Copy,
  // Undo, Select All…), not the page's document.
  static bool textFieldCommand(std::string_view id);

  // Builds the window and its web view, installs the bridge and places the
  // window; neither shows it nor loads the page.
  DocumentWindow(Studio& studio, WindowSession session, zorla::json::Object bootstrap);
  ~DocumentWindow();
  DocumentWindow(const DocumentWindow&) = delete;
  DocumentWindow& operator=(const DocumentWindow&) = delete;

  void load();
  // Stores a reported state and, once the page is ready, brings the window
  // and the session into line with it.
  void apply(const DocumentState& state);

  Studio& studio() { return studio_; }
  WindowPort& window() { return *window_; }
  const WindowPort& window() const { return *window_; }
  WebPort& web() { return *web_; }
  // Drops onto the window and drags out of its page (main/drops/).
  WindowDrops& drops() { return *drops_; }

  const std::string& clipboardNonce() const { return clipboardNonce_; }
  // The secret every post of this window's bridge script carries.
  const std::string& bridgeToken() const { return bridgeToken_; }
  std::optional<ClipboardGrant>& clipboardGrant() { return clipboardGrant_; }
  ClipboardCommandOrder& clipboardCommandOrder() { return clipboardCommandOrder_; }

  const WindowSession& session() const { return session_; }
  // Every assignment runs the session change handling with the old value.
  void setSession(WindowSession session);

  LiveState& live() { return live_; }
  LivePublishing& livePublishing() { return livePublishing_; }
  // Live context and outside changes of the saved file (main/live/). The
  // application's timer calls liveTick once a second: syncSavedFile, then
  // publishLive.
  void liveTick();
  void syncSavedFile();
  void publishLive();
  // Shows `text` in the page.
  void externalNotice(std::string_view text);
  // Turns sharing off, or asks for consent and turns it on.
  void toggleLiveContext();
  // Shown (a background tab is hidden) and not minimised: only then does the
  // sidecar get a screenshot.
  bool liveVisible() const;
  bool delivering() const { return delivering_; }
  // Menu validation reads it: a change queues a validation pass.
  void setDelivering(bool value);
  const std::optional<std::filesystem::path>& shareDirectory() const { return shareDirectory_; }
  void setShareDirectory(std::optional<std::filesystem::path> dir) { shareDirectory_ = std::move(dir); }
  const std::optional<std::filesystem::path>& importedSource() const { return importedSource_; }
  void setImportedSource(std::optional<std::filesystem::path> file) { importedSource_ = std::move(file); }
  const zorla::json::Object& bootstrap() const { return bootstrap_; }
  void setBootstrap(zorla::json::Object bootstrap) { bootstrap_ = std::move(bootstrap); }
  const std::optional<DocumentState>& state() const { return state_; }
  // Asks the page to name a document that has no name of its own after the
  // file `fileName` ("Board.ixa" names it "Board"); the page answers with
  // the renamed project's text, or null when it kept its name.
  static constexpr std::string_view kFileNameCall = "return await window.__studioNative('file-name',value);";
  bool ready() const { return ready_; }
  // Menu validation reads it: a change queues a validation pass.
  void setReady(bool value);
  bool bootstrapped() const { return bootstrapped_; }
  void setBootstrapped(bool value) { bootstrapped_ = value; }
  bool closing() const { return closing_; }
  void setClosing(bool value) { closing_ = value; }
  bool approved() const { return approved_; }
  void setApproved(bool value) { approved_ = value; }
  bool lastCloseDiscarded() const { return lastCloseDiscarded_; }
  void setLastCloseDiscarded(bool value) { lastCloseDiscarded_ = value; }
  bool saveInFlight() const { return saveInFlight_; }
  void setSaveInFlight(bool value) { saveInFlight_ = value; }
  // Uptime stamps of recent losses of the page's web process, oldest first.
  std::vector<std::chrono::nanoseconds>& rendererExits() { return rendererExits_; }
  // True once the window has closed and its bridge is detached.
  bool isClosed() const { return closed_; }

  // The page's "save" message; answers through `reply`, possibly later.
  void save(const zorla::json::Object& request, BridgeReply reply);
  // Keeps what `file` holds now as a version, right before a project write
  // replaces it with `replacement`; nothing when there is no file yet, when
  // it already holds `replacement` (the save changes nothing) or in
  // self-test runs.
  void recordSystemVersion(const std::filesystem::path& file, std::string_view replacement);
  // Versions of the saved file (main/versions/DocumentVersions.cpp): newest
  // first, undated ones last; none without a file.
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

  // The close question (DocumentWindowClose.cpp). `completion` learns whether
  // the window may close; requestClose itself never closes it.
  using CloseCompletion = std::function<void(bool)>;
  void requestClose(CloseCompletion completion);
  // "The editor cannot confirm that this project is saved."
  void closeUnavailable(CloseCompletion completion);
  // "Save changes to …?"
  void confirmClose(CloseCompletion completion);
  // Closes without asking again.
  void closeApproved();
  // Whether the saved file no longer holds this window's document: it is
  // gone, unreadable, not a project or another project's. The page still
  // reports the document clean, yet closing would leave its content nowhere,
  // so the close question is asked as for unsaved edits.
  bool savedFileLost() const;
  // An alert or a panel is attached to the window.
  bool showsSheet() const;
  // Routes a command id to this window (DocumentWindowCommands.cpp): to the
  // web view's own editing when a text field of the page has focus, else to
  // the page, with a one-shot clipboard grant for clipboard commands.
  void command(std::string_view id);
  // The screen colour sampler and the accent colour of the page (main/color/).
  ColorSampling& colors() { return *colors_; }

  // Export delivery (main/delivery/). deliver asks the page for the export of
  // `kind` and calls `completion` only with a checked reply, while the
  // window is open; it drops the request while the page is not ready or
  // another delivery is outstanding, and shows every failure itself.
  using DeliveryCompletion = std::function<void(DeliveredExport)>;
  void deliver(std::string_view kind, DeliveryCompletion completion);
  // Prints the page's PDF: into a PDF file at `destination` without any
  // dialog, else through the print dialog attached to the window.
  // `completion` learns the page count once the file is written or the
  // dialog is up.
  void printDocument(std::optional<std::filesystem::path> destination, std::function<void(int)> completion);
  // Writes the export of `kind` into a new private folder, tells
  // `completion` where, and when `present` shows the share picker for it.
  void shareDocument(std::string_view kind = "share", bool present = true,
                     std::function<void(const std::filesystem::path&)> completion = {});
  // The share picker while it is up (until dismissed without a choice, the
  // next share or the window's close).
  SharePopup* sharePicker() const { return sharePicker_.get(); }
  // The picker's delegate: sees what it proposes before it shows (and
  // counts it for the self-tests), then learns the choice, none when dismissed.
  std::vector<ShareService> sharingServicesForItems(std::vector<ShareService> proposed);
  void didChooseSharingService(const std::optional<ShareService>& service);

 private:
  friend class DocumentWindowTestAccess;

  // WebPortDelegate
  void webDidReceiveMessage(zorla::json::Value message, BridgeReply reply) override;
  void webDidStartNavigation() override;
  void webProcessDidTerminate() override;
  bool webShouldNavigate(std::string_view url, NavigationType type) override;
  void webRequestsNewWindow(std::string_view url) override;
  void webRunAlert(std::string message, std::function<void()> done) override;
  void webRunFileChooser(bool multiple, FileChooserAnswer answer) override;
  void webPinch(PinchPhase phase, double scale, double x, double y) override;
  // Offers the editor bundle's helper archive through a save panel.
  void saveHelperArchive();
  // WindowPortDelegate
  bool windowShouldClose() override;
  void windowWillClose() override;
  void windowDidBecomeKey() override;
  void windowDidResignKey() override;
  void windowDidShow() override;
  void windowDidMove() override;
  void windowDidResize() override;

  void place();
  void printDelivered(const std::string& bytes, const std::optional<std::filesystem::path>& destination,
                      const std::function<void(int)>& completion);
  void shareDelivered(const DeliveredExport& delivered, bool present,
                      const std::function<void(const std::filesystem::path&)>& completion);
  void presentSharePicker(const std::filesystem::path& file);
  void printPanelEnded(const PrintPanel* panel);
  // What a closing window leaves of its deliveries: no picker, no print
  // dialog, no share folder of its own (one the clipboard offers is the
  // Studio's until the clipboard changes hands).
  void endDeliveries();
  void sessionChanged(const WindowSession& old);
  void frameChanged();
  // Offers a page opened from a file the file's name, once for each file
  // and reported name.
  void offerFileName(const DocumentState& state);
  // Says in the page come back after its process died that the last typing
  // may be missing, when it may (DocumentWindowNavigation.cpp).
  void checkRestoredTyping(const DocumentState& restored);

  Studio& studio_;
  std::unique_ptr<WindowPort> window_;
  std::unique_ptr<WebPort> web_;
  std::unique_ptr<WindowDrops> drops_;
  std::string clipboardNonce_;
  std::string bridgeToken_;
  std::optional<ClipboardGrant> clipboardGrant_;
  ClipboardCommandOrder clipboardCommandOrder_;
  WindowSession session_;
  LiveState live_;
  LivePublishing livePublishing_;
  bool delivering_ = false;
  std::optional<std::filesystem::path> shareDirectory_;
  std::unique_ptr<SharePopup> sharePicker_;
  std::unique_ptr<PrintPanel> printPanel_;
  std::optional<std::filesystem::path> importedSource_;
  zorla::json::Object bootstrap_;
  std::optional<DocumentState> state_;
  // The page was handed its file's text (not a document saved to a file).
  bool openedFromFile_ = false;
  // The file and document name the page was last offered the file's name for.
  std::optional<std::pair<std::filesystem::path, std::string>> nameOffer_;
  bool ready_ = false;
  bool bootstrapped_ = false;
  bool closing_ = false;
  bool approved_ = false;
  bool lastCloseDiscarded_ = false;
  bool saveInFlight_ = false;
  std::vector<std::chrono::nanoseconds> rendererExits_;
  // When the ready page's reported revision last changed, and what it had
  // reported when its process died, until the page is back.
  std::optional<std::chrono::nanoseconds> editedAt_;
  std::optional<RendererRecovery::LastReport> lostReport_;
  bool closed_ = false;
  std::unique_ptr<WindowColors> colorsHost_;
  std::unique_ptr<ColorSampling> colors_;
  std::shared_ptr<VersionBrowser> versionBrowser_;
};

}  // namespace zorla
