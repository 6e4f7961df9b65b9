// The acceptance run: once, on the first ready window, a watchdog, a private
// folder and a table of named groups, each driving one editor feature end to
// end in that window; ZORLA_ACCEPTANCE narrows the table. The run ends the
// process: a report line and status 0, or the first failure line.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFiles.h"
#include "main/selftest/SmokeRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

constexpr std::string_view kScratchPrefix = "zorla-acceptance-";
constexpr std::string_view kGroupLine = "acceptance group: ";
// Seconds between bringing the window forward and starting a group's step.
constexpr double kGroupPause = 0.2;

// Used at the start of the run and again before each group, because an earlier group may have left
// another window or application in front.
void bringForward(SelfTestRun& studio, DocumentWindow& window) {
  window.window().present();
  studio.app().services().app.activate();
}

}  // namespace

// Tells an unset variable from one that names nothing: no value means no filter and the whole
// table runs, while a value without any names gives an empty set, which keeps no group.
std::optional<std::set<std::string, std::less<>>> SelfTestRun::acceptanceFilter() {
  const char* value = std::getenv(std::string(kAcceptanceVariable).c_str());
  if (!value) return std::nullopt;
  // Pieces stand as written: no trimming, no change of case.
  std::set<std::string, std::less<>> names;
  // A view into the environment's own storage; the names are copied into the set, so nothing
  // returned points back at it.
  std::string_view rest = value;
  // Cuts one piece per turn. For "zip,,save" the pieces are "zip", an empty one that is dropped,
  // and "save"; the last has no comma after it, so substr takes the rest and the loop ends.
  // Repeated names fall together in the set, and " zip" with its blank stays a different name from
  // "zip".
  while (true) {
    auto comma = rest.find(',');
    auto piece = rest.substr(0, comma);
    if (!piece.empty()) names.emplace(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return names;
}

std::vector<SelfTestRun::AcceptanceRow> SelfTestRun::acceptanceSteps(const std::shared_ptr<DocumentWindow>& window,
                                                           const std::filesystem::path& folder) {
  // Every group gets the run's window while it is open; a group whose
  // window went away ends the run.
  auto group = [this, &window, &folder](auto body) { return smokeflow::windowStep(*this, window, folder, body); };
  // The rows run in the order they stand here, whatever order the filter names them in. The first
  // field is both the name the filter matches and the one printed when the group starts, so it has
  // to be unique; the two glide rows share one method and differ only in the flag for images.
  return {
      {"open-panel", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptOpenPanel(w, f, done); })},
      {"save", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptSaveAs(w, f, done); })},
      {"export",
       group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptDesignExports(w, f, done); })},
      {"zip",
       group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptProjectZips(w, f, done); })},
      {"p3", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptDisplayP3(w, f, done); })},
      {"shader", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptShaders(w, f, done); })},
      {"code", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptCodeLayer(w, f, done); })},
      {"painter",
       group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptCodePainter(w, f, done); })},
      {"plugin", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptPlugin(w, f, done); })},
      {"widget", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptWidget(w, f, done); })},
      {"video", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptVideo(w, f, done); })},
      {"crash", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptCrash(w, f, done); })},
      {"undo-reopen", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptUndoReopen(w, done); })},
      {"drop", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptDrop(w, f, done); })},
      {"workflow", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptWorkflow(w, f, done); })},
      {"zoom", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptWheelZoom(w, done); })},
      {"open-lag", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptOpenLag(w, done); })},
      {"glide",
       group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptWheelGlide(w, false, done); })},
      {"glide-images",
       group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptWheelGlide(w, true, done); })},
      {"spec", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptSpec(w, f, done); })},
      {"spec-file", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptSpecFile(w, f, done); })},
      {"color-style",
       group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptColorStyle(w, f, done); })},
      {"sampler", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptSampler(w, done); })},
      {"fonts", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptInstalledFaces(w, done); })},
      {"ax",
       group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptAccessibility(w, f, done); })},
      {"keyboard", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptKeyboard(w, done); })},
      {"interface", group([](SelfTestRun& s, const auto& w, const auto&, auto done) { s.acceptInterface(w, done); })},
      {"font-export",
       group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptExportedFont(w, f, done); })},
      {"pdf", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptPdfDrop(w, f, done); })},
      {"sketch", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptSketchDrop(w, f, done); })},
      {"services", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptServices(w, f, done); })},
      {"drag", group([](SelfTestRun& s, const auto& w, const auto& f, auto done) { s.acceptDragOut(w, f, done); })},
  };
}

void SelfTestRun::runAcceptanceSmoke(const std::shared_ptr<DocumentWindow>& window) {
  // A group that opens a window receives its ready message before anything else.
  if (hooks_.smokeReadyOverride) {
    // The override is cleared before it is called, so it serves one window only and may set a new
    // override for the next one without losing it.
    auto hook = std::exchange(hooks_.smokeReadyOverride, nullptr);
    hook(window);
    return;
  }
  // Ready messages that come after the first, without an override waiting, end here; otherwise a
  // second window would start a second run on the same hooks.
  if (hooks_.smokeStage != 0) return;
  hooks_.smokeStage = 1;
  // The delayed callbacks hold the run weakly, so a pending timer does not keep it alive and finds
  // nothing to do once it is gone.
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  later(kAcceptanceWatchdogSeconds, [weak] {
    auto self = weak.lock();
    // Once finishing has begun the run reports its own outcome, and a late watchdog must not add a
    // failure to it.
    if (!self || self->hooks_.smokeFinishing) return;
    const auto& checks = self->hooks_.smokeChecks;
    // Names the last recorded check, so the stall lies after it: with three checks recorded the
    // message gives 3 and the third label. With none the text ends after the colon.
    self->smokeFail("Acceptance timeout after " + std::to_string(checks.size()) +
                    " checks: " + (checks.empty() ? std::string() : checks.back()));
  });

  // The random part keeps runs apart, so two of them on one machine do not share or delete each
  // other's files.
  auto folder = SmokeFiles::temporaryFolder() / (std::string(kScratchPrefix) + Uuid::random());
  hooks_.smokeDirectory = folder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The error code is tested and not the return value, because create_directories also returns
  // false, without an error, when the folder already exists.
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  bringForward(*this, *window);

  auto filter = acceptanceFilter();
  std::vector<AcceptanceRow> kept;
  for (auto& row : acceptanceSteps(window, folder)) {
    // Filtering keeps the table's order. A name in the filter that matches no row is passed over
    // without a message.
    if (!filter || filter->contains(row.name)) kept.push_back(std::move(row));
  }
  // Held weakly, so the queued steps do not keep the window alive after it closes and can notice
  // that it is gone.
  std::weak_ptr<DocumentWindow> held = window;
  std::vector<SmokeStep> steps;
  for (auto& row : kept) {
    steps.push_back([weak, held, name = row.name, step = std::move(row.step)](std::function<void()> next) {
      auto self = weak.lock();
      if (!self) return;
      // Written before the window is looked at, so a failure for a closed window already stands
      // under the name of the group it stopped.
      self->app().services().app.writeError(std::string(kGroupLine) + name + "\n");
      auto w = held.lock();
      if (!w || w->isClosed()) return self->smokeFail("Acceptance window closed");
      bringForward(*self, *w);
      // The step starts from a timer, after the window has had time to come forward. It is copied
      // into the callback because the enclosing lambda is const and cannot give its own copy away.
      self->later(kGroupPause, [step, next = std::move(next)] { step(next); });
    });
  }
  // Reached only when each kept group has called next; a group that fails a check returns without
  // doing so.
  runSteps(std::move(steps), [weak] {
    if (auto self = weak.lock()) self->acceptanceFinish();
  });
}

void SelfTestRun::acceptanceFinish() {
  // Set before any window closes, so that the watchdog stays quiet from here on.
  hooks_.smokeFinishing = true;
  // A copy: each window leaves the list as it closes.
  auto windows = app().documents();
  for (const auto& window : windows) window->closeApproved();
  std::error_code ec;
  // Removal errors are collected and ignored: a file that cannot be deleted does not turn a
  // finished run into a failure.
  if (hooks_.smokeDirectory) std::filesystem::remove_all(*hooks_.smokeDirectory, ec);
  // The report goes out before exit, which ends the application with status 0.
  smokeReport(smokeRunReport(SmokeRun::acceptance, hooks_.smokeChecks));
  app().services().app.exit(0);
}

}  // namespace zorla
