#include "main/window/DocumentWindow.h"

#include <system_error>
#include <utility>

#include "main/bridge/Bootstrap.h"
#include "main/bridge/BridgeScript.h"
#include "main/delivery/WindowDelivery.h"
#include "main/drops/WindowDrops.h"
#include "main/live/LiveContextFile.h"
#include "main/server/EditorLocation.h"
#include "main/server/SecureToken.h"
#include "main/tabs/TabGroups.h"
#include "main/window/WindowColors.h"
#include "main/window/WindowTransfers.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Uuid.h"

namespace zorla {

const std::set<std::string, std::less<>>& DocumentWindow::exportExtensions() { return SaveFlow::exportExtensions(); }

DocumentWindow::DocumentWindow(WindowHost& host, WindowSession session, zorla::json::Object bootstrap)
    : host_(host),
      clipboardNonce_(Uuid::random()),
      bridgeToken_(secureToken()),
      session_(std::move(session)),
      bootstrap_(std::move(bootstrap)) {
  // The page is about to show this text: its revision is what the file held.
  // A direct store, so no change handling runs during construction.
  if (session_.file && Bootstrap::kind(bootstrap_) == "file") {
    openedFromFile_ = true;
    if (auto raw = json::stringMember(bootstrap_, "raw")) session_.fingerprint = ProjectFileSafety::fingerprint(*raw);
  }

  WindowSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.minWidth = kMinWidth;
  spec.minHeight = kMinHeight;
  spec.title = std::string(kInitialTitle);
  spec.ephemeralStore = host_.selfTest().running();
  auto parts = host_.services().windows.makeDocumentWindow(spec);
  window_ = std::move(parts.window);
  web_ = std::move(parts.web);
  window_->setTabbingIdentifier(std::string(kTabbingIdentifier));

  web_->installBridge(BridgeScript::kHandlerName, BridgeScript::forWindow(clipboardNonce_, bridgeToken_));
  web_->setDelegate(this);
  window_->setDelegate(this);
  transfers_ = std::make_unique<WindowTransfers>(*this);
  drops_ = std::make_unique<WindowDrops>(*transfers_);
  delivery_ = std::make_unique<WindowDelivery>(*transfers_);
  colorsHost_ = std::make_unique<WindowColors>(*this);
  colors_ = std::make_unique<ColorSampling>(*colorsHost_);
  window_->setDragDropDelegate(drops_.get());
  place();
}

DocumentWindow::~DocumentWindow() {
  if (web_) web_->setDelegate(nullptr);
  if (window_) {
    window_->setDelegate(nullptr);
    window_->setDragDropDelegate(nullptr);
  }
}

void DocumentWindow::place() {
  if (session_.frame) {
    window_->setFrame(WindowFrame::fromString(*session_.frame));
    // A frame saved on a display that is gone must land on one that is there.
    window_->setFrame(window_->frame().constrainedTo(window_->screens()));
  } else if (!host_.documents().empty()) {
    // A cascade step from a window near an edge must not push this one off.
    window_->setFrame(
        host_.documents().back()->window().frame().offset(kCascade).constrainedTo(window_->screens()));
  } else {
    // On a screen smaller than the window, centring alone would start it above and left of the screen.
    const auto screens = window_->screens();
    window_->setFrame(window_->frame().centredOn(screens).constrainedTo(screens));
  }
}

void DocumentWindow::load() { web_->load(EditorLocation::kStartPage, kLoadTimeout); }

void DocumentWindow::apply(const DocumentState& state) {
  if (ready_ && state_ && state_->id == state.id && state_->revision != state.revision) {
    editedAt_ = host_.queue().uptime();
  }
  state_ = state;
  if (!ready_) return;
  checkRestoredTyping(state);
  if (state.appearance) host_.followPageAppearance(*state.appearance);
  if (state.placeholder) {
    // The page shows a stand-in document (its safe mode): nothing to bind.
    window_->setTitle("Safe Mode");
    window_->setEdited(false);
    host_.tabs().titleChanged(*window_);
    return;
  }
  if (session_.documentId && *session_.documentId != state.id) {
    // Another project now: the old file binding no longer applies.
    auto s = session_;
    s.file.reset();
    setSession(s);
    s = session_;
    s.fingerprint.reset();
    setSession(s);
  }
  auto s = session_;
  s.documentId = state.id;
  setSession(s);
  s = session_;
  s.dirty = state.dirty;
  setSession(s);
  if (state.menu && state.menu->checked.contains("live-context-blocked") && session_.shareLive) {
    s = session_;
    s.shareLive = false;
    setSession(s);
  }
  offerFileName(state);
  window_->setTitle(state.name.empty() ? "Untitled" : state.name);
  window_->setEdited(state.dirty);
  host_.tabs().titleChanged(*window_);
  window_->setRepresentedFile(session_.file);
  host_.persistSessions();
}

void DocumentWindow::offerFileName(const DocumentState& state) {
  // Only a page that shows a file's text: one that saved its way to a file
  // was named before the write (SaveFlow).
  if (!session_.file || !openedFromFile_) return;
  if (session_.file->stem() == state.name) {
    // Taken: a text loaded again without a name is offered it again.
    nameOffer_.reset();
    return;
  }
  std::pair offer{*session_.file, state.name};
  if (nameOffer_ == offer) return;
  nameOffer_ = std::move(offer);
  // A document with a name of its own keeps it; the page's report of a new
  // name brings the title and the menus along.
  web_->callAsync(kFileNameCall, json::Object{{"value", session_.file->filename().string()}}, nullptr);
}

void DocumentWindow::setSession(WindowSession session) {
  WindowSession old = std::exchange(session_, std::move(session));
  sessionChanged(old);
}

void DocumentWindow::sessionChanged(const WindowSession& old) {
  host_.menuInputsChanged();
  bool fileChanged = old.file != session_.file;
  // A new file starts its live-context snapshots afresh.
  if (fileChanged) live_.state().key.clear();
  if (!old.shareLive) return;
  if (session_.shareLive && !fileChanged) return;
  if (old.file) LiveContextFile::remove(*old.file);
}

void DocumentWindow::windowWillClose() {
  if (closed_) return;
  closed_ = true;
  auto self = shared_from_this();
  if (session_.shareLive && session_.file) LiveContextFile::remove(*session_.file);
  delivery_->endDeliveries();
  window_->setDragDropDelegate(nullptr);
  drops_->close();
  web_->stopLoading();
  web_->removeBridge(BridgeScript::kHandlerName);
  web_->setDelegate(nullptr);
  host_.closed(*this);
}

void DocumentWindow::windowDidBecomeKey() {
  host_.windowBecameKey(*this);
  host_.persistSessions();
}

void DocumentWindow::windowDidResignKey() { host_.windowResignedKey(*this); }

void DocumentWindow::windowDidShow() {
  // The focus report comes later, if at all: the tab is selected now.
  if (!closed_) host_.tabs().select(*window_);
}

void DocumentWindow::windowDidMove() { frameChanged(); }

void DocumentWindow::windowDidResize() { frameChanged(); }

void DocumentWindow::frameChanged() {
  host_.tabs().frameChanged(*window_);
  auto s = session_;
  s.frame = window_->frame().toString();
  setSession(s);
  host_.persistSessions();
}

}  // namespace zorla
