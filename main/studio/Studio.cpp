#include "main/studio/Studio.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "main/delivery/ClipboardShare.h"
#include "main/studio/StudioServiceHosts.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ErrorWords.h"
#include "projectmodel/Utf8.h"

namespace zorla {

Studio::Studio(StudioServices services, LaunchArguments arguments, std::filesystem::path resources)
    : services_(std::move(services)),
      arguments_(std::move(arguments)),
      resources_(std::move(resources)),
      tabs_([this](WindowPort& window) {
        if (services_.systemActions) services_.systemActions->requestClose(window);
      }),
      serviceHosts_(std::make_unique<StudioServiceHosts>(*this)),
      accent_(*serviceHosts_),
      fonts_(*serviceHosts_),
      versionLinks_(*serviceHosts_),
      tabActions_(*serviceHosts_) {}

Studio::~Studio() = default;

void Studio::registerLaunchDefaults(const LaunchArguments& arguments, Defaults& defaults) {
  if (arguments.ignoresPersistentState()) defaults.registerDefault(kPersistenceKey, true);
}

Pasteboard& Studio::nodePasteboard() {
  if (auto* board = selfTest().pasteboard()) return *board;
  return services_.generalPasteboard;
}

bool Studio::offerSharedFile(const std::filesystem::path& file) {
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

namespace {
// What a strict JSON writer refuses: non-finite numbers and text that is not UTF-8.
bool encodable(const zorla::json::Value& value) {
  switch (value.kind()) {
    case boost::json::kind::double_: return std::isfinite(value.get_double());
    case boost::json::kind::string: {
      const auto& s = value.get_string();
      return utf8::isValid(std::string_view(s.data(), s.size()));
    }
    case boost::json::kind::array:
      return std::all_of(value.get_array().begin(), value.get_array().end(), encodable);
    case boost::json::kind::object:
      return std::all_of(value.get_object().begin(), value.get_object().end(), [](const auto& member) {
        return utf8::isValid(member.key()) && encodable(member.value());
      });
    default: return true;
  }
}
}  // namespace

std::string Studio::json(const zorla::json::Value& value) {
  if (!encodable(value)) return "null";
  return zorla::json::serialize(value);
}

void Studio::showError(std::string_view title, const Error& error, DocumentWindow* window) {
  showAlert(Alert{std::string(title), ErrorWords::reason(error), {}, std::nullopt}, window);
}

void Studio::showFileError(std::string_view title, const std::filesystem::path& file, const Error& error,
                           DocumentWindow* window) {
  showAlert(Alert{std::string(title), ErrorWords::aboutFile(file, error), {}, std::nullopt}, window);
}

void Studio::showAlert(Alert alert, DocumentWindow* window) {
  if (window && !window->isClosed()) {
    services_.sheets.beginSheet(window->window(), std::move(alert), [](int) {});
  } else {
    services_.sheets.runModal(std::move(alert), [](int) {});
  }
}

void Studio::windowBecameKey(DocumentWindow& window) {
  // A background tab that comes forward is the selected tab of its group.
  tabs_.select(window.window());
  key_ = &window;
  main_ = &window;
  menuInputsChanged();
}

void Studio::windowResignedKey(DocumentWindow& window) {
  if (key_ == &window) key_ = nullptr;
  menuInputsChanged();
}

bool Studio::isKey(const DocumentWindow& window) const { return key_ == &window; }

bool Studio::isMain(const DocumentWindow& window) const { return main_ == &window; }

void Studio::followPageAppearance(Appearance::Mode mode) {
  if (pageAppearance_ == mode) return;
  pageAppearance_ = mode;
  if (services_.appearance) services_.appearance->set(mode);
}

namespace {
constexpr std::string_view kIntegrationFlag = "--integration-smoke-test";
constexpr std::string_view kLifecycleFlag = "--lifecycle-smoke-test";
}  // namespace

bool SmokeHookAnswers::running() const { return studio_.smoke(); }

bool SmokeHookAnswers::leavesSavedFilesAlone() const {
  return studio_.smoke() && !studio_.arguments().has(kIntegrationFlag);
}

Pasteboard* SmokeHookAnswers::pasteboard() { return studio_.smoke() ? &studio_.services().smokePasteboard : nullptr; }

std::optional<int> SmokeHookAnswers::takeAlertResponse() {
  if (!studio_.smoke()) return std::nullopt;
  return std::exchange(studio_.hooks().smokeAlertResponse, std::nullopt);
}

std::optional<int> SmokeHookAnswers::takeConflictResponse() {
  auto& responses = studio_.hooks().smokeConflictResponses;
  if (!studio_.smoke() || responses.empty()) return std::nullopt;
  int button = responses.front();
  responses.pop_front();
  return button;
}

std::optional<std::filesystem::path> SmokeHookAnswers::saveDirectory() const {
  if (!studio_.smoke()) return std::nullopt;
  return studio_.hooks().smokeSaveDirectory;
}

bool SmokeHookAnswers::cancelsSavePanels() const {
  return studio_.smoke() && studio_.hooks().smokeCancelSavePanels;
}

bool SmokeHookAnswers::waitsForHelperArchive() const {
  return studio_.smoke() && static_cast<bool>(studio_.hooks().smokeBundleCompletion);
}

void SmokeHookAnswers::helperArchiveEnded(const std::string& name, int response) {
  if (!studio_.smoke()) return;
  if (auto hook = std::exchange(studio_.hooks().smokeBundleCompletion, nullptr)) hook(name, response);
}

std::optional<std::vector<std::filesystem::path>> SmokeHookAnswers::fileChooserOpened() {
  if (!studio_.smoke()) return std::nullopt;
  auto& hooks = studio_.hooks();
  ++hooks.smokeOpenPanels;
  return std::exchange(hooks.smokeOpenFiles, std::nullopt);
}

std::optional<ScreenColor> SmokeHookAnswers::screenColor() const {
  if (!studio_.smoke()) return std::nullopt;
  return studio_.hooks().smokeScreenColor;
}

std::optional<std::vector<std::filesystem::path>> SmokeHookAnswers::recentProjects() const {
  return studio_.hooks().smokeRecentProjects;
}

void SmokeHookAnswers::shareServicesOffered(int count) { studio_.hooks().smokeShareServices = count; }

bool SmokeHookAnswers::quitsAtOnce() const {
  // The lifecycle run tests the quit sequence itself until it has finished.
  return studio_.smoke() &&
         (!studio_.arguments().has(kLifecycleFlag) || studio_.hooks().smokeFinishing);
}

void SmokeHookAnswers::quitEnded(bool quit) {
  if (studio_.hooks().smokeQuitResult) studio_.hooks().smokeQuitResult(quit);
}

void SmokeHookAnswers::terminating() {
  if (studio_.arguments().has(kLifecycleFlag)) studio_.finishLifecycle();
}

void SmokeHookAnswers::windowReady(const std::shared_ptr<DocumentWindow>& window) {
  if (studio_.smoke()) studio_.runSmoke(window);
}

}  // namespace zorla
