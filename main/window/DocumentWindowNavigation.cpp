// The window as its web view's navigation and UI delegate: the page stays on
// the editor origin, comes back after its process dies, saves the helper
// archive through a panel, sends new windows to the browser, and gets native
// alerts and file panels.
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "main/server/EditorLocation.h"
#include "main/window/DocumentWindow.h"
#include "main/window/NavigationPolicy.h"
#include "main/window/RendererRecovery.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/BoundedFile.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {

namespace {

constexpr const char* kStoppedRepeatedly = "The editor stopped repeatedly.";
constexpr const char* kStoppedRepeatedlyInfo =
    "Your latest local recovery copy is kept on this computer. Zorla will try again.";
constexpr const char* kTryAgain = "Try Again";
constexpr const char* kArchiveFailed = "Unable to save bundled ZIP";

// The archive ships with the editor bundle; anything this large is not it.
constexpr std::size_t kMaxArchiveBytes = 149'999'999;
constexpr const char* kArchiveNotRegular = "The bundled ZIP is not a regular file smaller than 150 MB.";
constexpr const char* kArchiveTooLarge = "The bundled ZIP exceeds the 150 MB limit.";

// What the helper archive's self-test hook learns, numbered as the desktop's
// modal responses.
constexpr int kResponseCancel = 0;
constexpr int kResponseOK = 1;

// Self-test runs have no one to answer a panel.
void cancelOnNextTurn(WindowHost& host, PanelId panel) {
  host.queue().post([weak = host.weakHost(), panel] {
    if (auto s = weak.lock()) s->services().panels.cancelPanel(panel);
  });
}

}  // namespace

void DocumentWindow::webDidStartNavigation() { setReady(false); }

void DocumentWindow::webProcessDidTerminate() {
  // Taken before the window stops listening; a page that dies again before
  // it is back keeps the first report.
  const bool wasReady = ready_;
  setReady(false);
  if (closed_) return;
  auto& queue = host_.queue();
  if (wasReady && !lostReport_) lostReport_ = RendererRecovery::LastReport{state_, editedAt_, queue.uptime()};
  editedAt_.reset();
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  if (RendererRecovery::recordExit(rendererExits_, queue.uptime())) {
    // Not from inside the web view's own signal. The start page is loaded as
    // the application's own load: a reload would be one the page asked for,
    // which the navigation policy refuses.
    queue.post([weak] {
      auto self = weak.lock();
      if (self && !self->closed_) self->load();
    });
    return;
  }
  Alert alert{kStoppedRepeatedly, kStoppedRepeatedlyInfo, {kTryAgain}, std::nullopt};
  host_.services().sheets.beginSheet(*window_, std::move(alert), [weak](int) {
    auto self = weak.lock();
    if (!self || self->closed_) return;
    self->rendererExits_.clear();
    self->load();
  });
}

void DocumentWindow::checkRestoredTyping(const DocumentState& restored) {
  if (!lostReport_) return;
  auto before = *std::exchange(lostReport_, std::nullopt);
  if (RendererRecovery::mayHaveLostTyping(before, restored)) {
    live_.externalNotice(RendererRecovery::kTypingMayBeMissing);
  }
}

bool DocumentWindow::webShouldNavigate(std::string_view url, NavigationType type) {
  switch (NavigationPolicy::decide(url, type)) {
    case NavigationPolicy::Decision::allow: return true;
    case NavigationPolicy::Decision::cancel: return false;
    case NavigationPolicy::Decision::saveHelperArchive: break;
  }
  // The navigation is refused first; the panel comes after.
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  host_.queue().post([weak] {
    auto self = weak.lock();
    if (self && !self->closed_) self->saveHelperArchive();
  });
  return false;
}

void DocumentWindow::saveHelperArchive() {
  std::string name = NavigationPolicy::helperArchiveName();
  auto& services = host_.services();
  std::weak_ptr<DocumentWindow> weak = weak_from_this();
  std::weak_ptr<WindowHost> weakHost = host_.weakHost();
  SavePanelRequest request{name, {"zip"}, std::nullopt};
  PanelId panel = services.panels.beginSavePanel(
      *window_, std::move(request), [weak, weakHost, name](PanelAnswer answer) {
        auto host = weakHost.lock();
        if (!host) return;
        if (answer.ok && !answer.files.empty()) {
          const auto& chosen = answer.files.front();
          auto source = host->resources() / name;
          BoundedFile::Limit limit{kMaxArchiveBytes, Error::own(kArchiveNotRegular, 1), Error::own(kArchiveTooLarge, 2)};
          auto bytes = BoundedFile::read(source, limit);
          Result<void> written = bytes ? AtomicFile::write(*bytes, chosen) : Result<void>(bytes.error());
          auto self = weak.lock();
          if (!written && self && !self->closed_) {
            Alert alert{kArchiveFailed, ErrorWords::aboutFile(bytes ? chosen : source, written.error()), {},
                        std::nullopt};
            host->services().sheets.beginSheet(self->window(), std::move(alert), [](int) {});
          }
        }
        host->selfTest().helperArchiveEnded(name, answer.ok ? kResponseOK : kResponseCancel);
      });
  // A self-test that waits for the panel gets it cancelled on the next turn;
  // without its hook the panel stays for a person to answer.
  if (host_.selfTest().waitsForHelperArchive()) cancelOnNextTurn(host_, panel);
}

void DocumentWindow::webRequestsNewWindow(std::string_view url) {
  if (NavigationPolicy::opensInBrowser(url)) host_.services().app.openInBrowser(url);
}

void DocumentWindow::webRunAlert(std::string message, std::function<void()> done) {
  if (closed_) return done();
  Alert alert{std::move(message), "", {}, std::nullopt};
  host_.services().sheets.beginSheet(*window_, std::move(alert), [done = std::move(done)](int) { done(); });
}

void DocumentWindow::webRunFileChooser(bool multiple, FileChooserAnswer answer) {
  // The web view does not say which frame asks; its main frame's address
  // stands for the origin, as for the bridge.
  if (closed_ || !EditorLocation::isEditorOrigin(web_->uri())) return answer({});
  const auto& services = host_.services();
  if (services.sheets.hasSheet(*window_) || services.panels.hasPanel(*window_)) return answer({});
  if (auto files = host_.selfTest().fileChooserOpened()) return answer(std::move(*files));
  OpenPanelRequest request{multiple, {}};
  PanelId panel = host_.services().panels.beginOpenPanel(
      window_.get(), std::move(request), [answer = std::move(answer)](PanelAnswer chosen) {
        answer(chosen.ok ? std::move(chosen.files) : std::vector<std::filesystem::path>{});
      });
  if (host_.selfTest().running()) cancelOnNextTurn(host_, panel);
}

void DocumentWindow::webPinch(PinchPhase phase, double scale, double x, double y) {
  if (closed_ || !ready_ || !std::isfinite(scale) || !std::isfinite(x) || !std::isfinite(y)) return;
  const char* name = phase == PinchPhase::begin ? "begin" : phase == PinchPhase::change ? "change" : "end";
  web_->callAsync(kGestureScript, {{"phase", name}, {"scale", scale}, {"x", x}, {"y", y}}, nullptr);
}

}  // namespace zorla
