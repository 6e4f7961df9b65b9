/*
 * Implements the shared helpers of the application object: pasteboard choice, alerts, key and main
 * window tracking, page appearance and the self-test hooks. Windows report focus changes here; the
 * raw pointers kept from those reports are only compared with entries of the window list, which
 * holds the owners, and each report asks the menus for a validation pass.
 */
#include "main/studio/Studio.h"

#include <algorithm>
#include <utility>

#include "main/bridge/PageScript.h"
#include "main/delivery/ClipboardShare.h"
#include "main/studio/StudioServiceHosts.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {

// The members from accent_ to tabActions_ take a reference to *serviceHosts_, so it has to stay
// declared before them. A plain SelfTestHooks is installed at once so that selfTest() has an
// object to dereference.
Studio::Studio(StudioServices services, LaunchArguments arguments, std::filesystem::path resources)
    : services_(std::move(services)),
      arguments_(std::move(arguments)),
      resources_(std::move(resources)),
      selfTest_(std::make_shared<SelfTestHooks>()),
      tabs_([this](WindowPort& window) {
        if (services_.systemActions) services_.systemActions->requestClose(window);
      }),
      serviceHosts_(std::make_unique<StudioServiceHosts>(*this)),
      accent_(*serviceHosts_),
      fonts_(*serviceHosts_),
      versionLinks_(*serviceHosts_),
      tabActions_(*serviceHosts_) {}

// Defined here because the header only forward-declares the types its unique_ptr members hold.
Studio::~Studio() = default;

void Studio::registerLaunchDefaults(const LaunchArguments& arguments, Defaults& defaults) {
  if (arguments.ignoresPersistentState()) defaults.registerDefault(kPersistenceKey, true);
}

Pasteboard& Studio::nodePasteboard() {
  if (auto* board = selfTest().pasteboard()) return *board;
  return services_.generalPasteboard;
}

bool Studio::offerSharedFile(const std::filesystem::path& file) {
  // The pasteboard is chosen when this object is made; later offers reuse the object.
  if (!clipboardShare_) clipboardShare_ = std::make_unique<ClipboardShare>(nodePasteboard());
  return clipboardShare_->offer(file);
}

std::optional<std::filesystem::path> Studio::clipboardShareFolder() const {
  return clipboardShare_ ? clipboardShare_->folder() : std::nullopt;
}

std::shared_ptr<DocumentWindow> Studio::active() const {
  for (const auto& w : documents_) {
    if (isKey(*w)) return w;
  }
  for (const auto& w : documents_) {
    if (isMain(*w)) return w;
  }
  return documents_.empty() ? nullptr : documents_.back();
}

std::string Studio::json(const zorla::json::Value& value) { return PageScript::literal(value); }

void Studio::showError(std::string_view title, const Error& error, DocumentWindow* window) {
  showAlert(Alert{std::string(title), ErrorWords::reason(error), {}, std::nullopt}, window);
}

void Studio::showFileError(std::string_view title, const std::filesystem::path& file, const Error& error,
                           DocumentWindow* window) {
  showAlert(Alert{std::string(title), ErrorWords::aboutFile(file, error), {}, std::nullopt}, window);
}

void Studio::showAlert(Alert alert, DocumentWindow* window) {
  // A closed window cannot carry a sheet, so its alert runs application-modal, as with null.
  if (window && !window->isClosed()) {
    services_.sheets.beginSheet(window->window(), std::move(alert), [](int) {});
  } else {
    services_.sheets.runModal(std::move(alert), [](int) {});
  }
}

void Studio::windowBecameKey(DocumentWindow& window) {
  // A background tab that comes forward is the selected tab of its group.
  tabs_.select(window.window());
  // Both are set together, but resigning clears only key_, so active() still finds this window
  // through main_ when none is key.
  key_ = &window;
  main_ = &window;
  menus_.menuInputsChanged();
}

void Studio::windowResignedKey(DocumentWindow& window) {
  // If another window has already become key, a late report from the old one must not clear it.
  if (key_ == &window) key_ = nullptr;
  menus_.menuInputsChanged();
}

bool Studio::isKey(const DocumentWindow& window) const { return key_ == &window; }

bool Studio::isMain(const DocumentWindow& window) const { return main_ == &window; }

void Studio::followPageAppearance(Appearance::Mode mode) {
  if (pageAppearance_ == mode) return;
  pageAppearance_ = mode;
  if (services_.appearance) services_.appearance->set(mode);
}

void Studio::installSelfTest(std::shared_ptr<SelfTestHooks> hooks) {
  // Null is ignored, which keeps selfTest() valid.
  if (hooks) selfTest_ = std::move(hooks);
}

}  // namespace zorla
