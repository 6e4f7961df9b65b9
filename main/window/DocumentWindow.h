#pragma once
// One editor window: a top-level window whose whole content is the editor
// page, the bridge between the two, and the per-window state the rest of the
// application reads and writes. Created by Studio::createWindow; it reaches
// the application only through its WindowHost. Main thread only. Files:
// DocumentWindow.cpp (construction, load, apply, the session and window
// events), DocumentWindowBridge.cpp (the bridge's sender check),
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

#include "main/ports/BridgeReply.h"
#include "main/color/ColorSampling.h"
#include "main/delivery/WindowDelivery.h"
#include "main/files/SaveFlow.h"
#include "main/menus/ClipboardCommandOrder.h"
#include "main/menus/ClipboardGrant.h"
#include "main/ports/Printing.h"
#include "main/ports/SharePicker.h"
#include "main/ports/VersionStore.h"
#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"
#include "main/window/DocumentState.h"
#include "main/window/RendererRecovery.h"
#include "main/live/WindowLive.h"
#include "main/versions/WindowVersions.h"
#include "main/window/WindowHost.h"
#include "main/window/WindowLiveAndVersionsHost.h"
#include "main/window/WindowSaveHost.h"
#include "main/window/WindowSession.h"
#include "projectmodel/Json.h"

namespace zorla {

class WindowColors;
class WindowDrops;
class WindowTransfers;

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

  // The extensions the page may save (SaveFlow::exportExtensions).
  static const std::set<std::string, std::less<>>& exportExtensions();
  // The commands a focused text field of the page carries out itself (Copy,
  // Undo, Select All…), not the page's document.
  static bool textFieldCommand(std::string_view id);

  // Builds the window and its web view, installs the bridge and places the
  // window; neither shows it nor loads the page.
  DocumentWindow(WindowHost& host, WindowSession session, zorla::json::Object bootstrap);
  ~DocumentWindow();
  DocumentWindow(const DocumentWindow&) = delete;
  DocumentWindow& operator=(const DocumentWindow&) = delete;

  void load();
  // Stores a reported state and, once the page is ready, brings the window
  // and the session into line with it.
  void apply(const DocumentState& state);

  // The application that owns the window.
  WindowHost& host() { return host_; }
  WindowPort& window() { return *window_; }
  const WindowPort& window() const { return *window_; }
  WebPort& web() { return *web_; }
  // Drops onto the window and drags out of its page (main/drops/).
  WindowDrops& drops() { return *drops_; }
  // Printing and sharing the page's exports (main/delivery/).
  WindowDelivery& delivery() { return *delivery_; }

  const std::string& clipboardNonce() const { return clipboardNonce_; }
  // The secret every post of this window's bridge script carries.
  const std::string& bridgeToken() const { return bridgeToken_; }
  std::optional<ClipboardGrant>& clipboardGrant() { return clipboardGrant_; }
  ClipboardCommandOrder& clipboardCommandOrder() { return clipboardCommandOrder_; }

  const WindowSession& session() const { return session_; }
  // Every assignment runs the session change handling with the old value.
  void setSession(WindowSession session);

  // Live context and outside changes of the saved file (main/live/).
  WindowLive& live() { return live_; }
  const std::optional<std::filesystem::path>& importedSource() const { return importedSource_; }
  void setImportedSource(std::optional<std::filesystem::path> file) { importedSource_ = std::move(file); }
  const zorla::json::Object& bootstrap() const { return bootstrap_; }
  void setBootstrap(zorla::json::Object bootstrap) { bootstrap_ = std::move(bootstrap); }
  const std::optional<DocumentState>& state() const { return state_; }
  // Asks the page to name its document after a file (SaveFlow::kFileNameCall).
  static constexpr std::string_view kFileNameCall = SaveFlow::kFileNameCall;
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
  // Versions of the saved file, the version kept before a save replaces it
  // and the version browser (main/versions/).
  WindowVersions& versions() { return versions_; }
  const WindowVersions& versions() const { return versions_; }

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
  void sessionChanged(const WindowSession& old);
  void frameChanged();
  // Offers a page opened from a file the file's name, once for each file
  // and reported name.
  void offerFileName(const DocumentState& state);
  // Says in the page come back after its process died that the last typing
  // may be missing, when it may (DocumentWindowNavigation.cpp).
  void checkRestoredTyping(const DocumentState& restored);

  WindowHost& host_;
  std::unique_ptr<WindowPort> window_;
  std::unique_ptr<WebPort> web_;
  // What the drops and the delivery reach the window through; made first,
  // gone last.
  std::unique_ptr<WindowTransfers> transfers_;
  std::unique_ptr<WindowDrops> drops_;
  std::string clipboardNonce_;
  std::string bridgeToken_;
  std::optional<ClipboardGrant> clipboardGrant_;
  ClipboardCommandOrder clipboardCommandOrder_;
  WindowSession session_;
  WindowLiveAndVersionsHost liveAndVersionsHost_{*this};
  WindowLive live_{liveAndVersionsHost_};
  WindowVersions versions_{liveAndVersionsHost_};
  std::unique_ptr<WindowDelivery> delivery_;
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
  // What this window's saves reach it through.
  WindowSaveHost saveHost_{*this};
};

}  // namespace zorla
