// The ".fig" import run: a small design file handed in through the
// environment is imported into a window of its own, saved as a project, and
// the design file on disk stays byte for byte what it was after every step.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "main/selftest/SmokeRun.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Uuid.h"

namespace zorla {

namespace {

constexpr const char* kFixtureVariable = "ZORLA_SMOKE_FIG_BASE64";
// Limits the length of the Base64 text, checked before anything is decoded.
constexpr std::size_t kMaxFixtureText = 99'999;
constexpr std::string_view kScratchPrefix = "zorla-native-fig-";
constexpr double kWatchdogSeconds = 35;

constexpr const char* kSave = "return await window.__studioSave();";
// Unlike kSave, which hands back the page's answer, this turns a refused save into an exception
// and otherwise returns the page's state, so one call both saves and shows whether the dirty mark
// went away.
constexpr const char* kConvertedSave =
    "if(!await window.__studioSave())throw Error('Converted .ixa save failed');return await window.__studioState();";

constexpr std::string_view kOwnWindow = "selected fig opens an independent document window";
constexpr std::string_view kUnbound = "fig import starts unsaved without source save binding";
constexpr std::string_view kDirtyBeforeReady = "renderer reports imported project dirty before ready";
constexpr std::string_view kSourceNative = "source reference stays native only";
constexpr std::string_view kPayloadReleased = "selected binary payload released after ready";
constexpr std::string_view kReopenFocuses = "reopening selected fig focuses its imported window";
constexpr std::string_view kFirstSaveCancel = "first Save requires a new destination and Cancel preserves unsaved state";
constexpr std::string_view kCancelKeepsFig = "cancelled Save leaves original fig bytes unchanged";
constexpr std::string_view kConvertedClean = "successful converted ixa save clears dirty state";
constexpr std::string_view kConvertedValid = "converted ixa passes native saved-project validation";
constexpr std::string_view kConvertedKeepsFig = "successful converted save leaves original fig unchanged";
constexpr std::string_view kFigRefused = "native save refuses a fig source destination even if misbound";
constexpr std::string_view kRefusalKeepsFig = "refused fig overwrite preserves exact source fingerprint";

// The files of the run and the fingerprint the source must keep.
struct FigRun {
  // Held weakly because the callbacks share this record: the run does not keep the launch window
  // alive, and finish closes it only if it still exists.
  std::weak_ptr<DocumentWindow> first;
  std::filesystem::path folder;
  std::filesystem::path source;
  std::filesystem::path converted;
  std::string fingerprint;
};
using FigRunPtr = std::shared_ptr<const FigRun>;

// The decoded fixture, or nothing when it is missing, too long or not
// strict Base64 (a line break is enough).
std::optional<std::string> fixture() {
  const char* text = std::getenv(kFixtureVariable);
  if (!text) return std::nullopt;
  std::string_view value(text);
  if (value.size() > kMaxFixtureText) return std::nullopt;
  return Base64::decode(value);
}

// False when the fingerprint cannot be obtained, when there is none, and when it differs from the
// one taken at the start. A deleted or unreadable source therefore fails the check just like a
// changed one.
bool sourceUnchanged(const FigRun& run) {
  auto current = ProjectFileSafety::current(run.source);
  return current && *current && **current == run.fingerprint;
}

const smokeflow::WindowGone kWindowGone{"Native .fig import window closed"};

void finish(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& imported, const FigRun& run) {
  auto& hooks = studio.hooks();
  // Set before anything is closed or removed, since the watchdog stays silent once it sees this
  // flag.
  hooks.smokeFinishing = true;
  studio.smokeReport(smokeRunReport(SmokeRun::figImport, hooks.smokeChecks));
  imported->closeApproved();
  if (auto first = run.first.lock()) first->closeApproved();
  std::error_code ec;
  // The error code overload keeps a failed removal from throwing; the result is ignored because
  // the report is already out.
  std::filesystem::remove_all(run.folder, ec);
  studio.smokeTerminate();
}

void afterMisboundSave(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FigRunPtr& run,
                       json::Value saved) {
  // The page must answer exactly false. An empty answer or any other value fails too, so a script
  // that returned nothing does not pass as a refusal.
  if (!studio.check(saved == json::Value(false), kFigRefused)) return;
  if (!studio.check(sourceUnchanged(*run), kRefusalKeepsFig)) return;
  finish(studio, w, *run);
}

void afterConvertedSave(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FigRunPtr& run,
                        json::Value state) {
  if (!state.is_object()) return studio.smokeFail("Converted project state missing");
  // The member must be present and false: a state without "dirty" does not compare equal to false
  // and fails the check.
  if (!studio.check(json::boolMember(state.get_object(), "dirty") == false, kConvertedClean)) return;
  // Reads the project back from disk through the application's own reader, so the check covers the
  // written file and not just the page's word that it saved.
  if (!studio.check(bool(Studio::readProject(run->converted)), kConvertedValid)) return;
  if (!studio.check(sourceUnchanged(*run), kConvertedKeepsFig)) return;
  // Bound to the design file by hand: the save flow must still refuse it.
  bindToFile(*w, run->source);
  studio.smokeJS(*w, kSave, smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, json::Value v) {
    afterMisboundSave(s, window, run, std::move(v));
  }));
}

// Second step: the answer to the save whose panel was cancelled. The window must still have no
// file, which shows that cancelling did not bind it to the design file or to any other
// destination.
void afterCancelledSave(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FigRunPtr& run,
                        json::Value saved) {
  if (!studio.check(saved == json::Value(false) && !w->session().file, kFirstSaveCancel)) return;
  if (!studio.check(sourceUnchanged(*run), kCancelKeepsFig)) return;
  // Turned off again before the next save. Binding the window to the converted path then gives
  // that save its destination without a panel.
  studio.hooks().smokeCancelSavePanels = false;
  bindToFile(*w, run->converted);
  studio.smokeJS(*w, kConvertedSave,
                 smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, json::Value v) {
                   afterConvertedSave(s, window, run, std::move(v));
                 }));
}

// First step, run when the imported window reports ready. It checks the window and then starts a
// chain in which each step launches the next from its script callback: cancelled save, converted
// save, refused save, finish. The first failed check ends the chain.
void imported(SelfTestRun& studio, const std::shared_ptr<DocumentWindow>& w, const FigRunPtr& run) {
  const auto& documents = studio.app().documents();
  // Two windows in all, with the launch window still in front of the list: the import neither
  // replaced it nor opened more than one.
  bool own = !documents.empty() && documents.front() != w && documents.size() == 2;
  if (!studio.check(own, kOwnWindow)) return;
  if (!studio.check(!w->session().file && w->session().dirty, kUnbound)) return;
  // The line before looks at the native session, this one at the state received from the page;
  // both must say dirty.
  if (!studio.check(w->state() && w->state()->dirty, kDirtyBeforeReady)) return;
  if (!studio.check(w->importedSource() == run->source, kSourceNative)) return;
  if (!studio.check(!w->bootstrap().contains("data"), kPayloadReleased)) return;
  // The count is stored as a number because the list is read again after the second open. An equal
  // count means the same file did not get another window.
  std::size_t before = documents.size();
  bool reopened = studio.app().openURL(run->source);
  if (!studio.check(reopened && studio.app().documents().size() == before, kReopenFocuses)) return;

  // The window has no file: the save asks for a destination, and the panel is cancelled.
  studio.hooks().smokeCancelSavePanels = true;
  studio.smokeJS(*w, kSave, smokeflow::guarded(studio.weak_from_this(), w, kWindowGone, [run](SelfTestRun& s, const auto& window, json::Value v) {
    afterCancelledSave(s, window, run, std::move(v));
  }));
}

}  // namespace

void SelfTestRun::runFigImportSmoke(const std::shared_ptr<DocumentWindow>& window) {
  // Lets the run start once; a later call finds the stage at 1 and returns without touching the
  // files.
  if (hooks_.smokeStage != 0) return;
  hooks_.smokeStage = 1;
  auto bytes = fixture();
  if (!bytes) return smokeFail("Missing bounded synthetic .fig fixture");

  std::error_code ec;
  auto temp = std::filesystem::temp_directory_path(ec);
  // The import remembers its source by its resolved path; so does this run.
  if (!ec) temp = std::filesystem::weakly_canonical(temp, ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  auto run = std::make_shared<FigRun>();
  run->first = window;
  // The random part gives each run a folder of its own, so leftovers of an earlier run cannot be
  // mistaken for its files.
  run->folder = temp / (std::string(kScratchPrefix) + Uuid::random());
  run->source = run->folder / "Synthetic.fig";
  run->converted = run->folder / "Converted.ixa";
  std::filesystem::create_directories(run->folder, ec);
  if (ec) return smokeFail(Error::posix(ec.value()).localizedDescription());
  if (auto written = AtomicFile::write(*bytes, run->source); !written) {
    return smokeFail(written.error().localizedDescription());
  }
  hooks_.smokeDirectory = run->folder;
  // Computed from the bytes in memory, not from the file, so the later comparisons also cover this
  // first write.
  run->fingerprint = ProjectFileSafety::fingerprint(*bytes);

  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  // Each step waits for a callback that may not come, so this timer turns a stalled run into a
  // failure. It holds the run weakly and does nothing once the run is gone or finishing.
  later(kWatchdogSeconds, [weak] {
    auto self = weak.lock();
    if (self && !self->hooks().smokeFinishing) self->smokeFail("Native .fig import timed out");
  });
  FigRunPtr shared = run;
  // Installed before openURL below, so that the ready message of the imported window reaches this
  // run's first step however soon it arrives.
  hooks_.smokeReadyOverride = [weak, shared](const std::shared_ptr<DocumentWindow>& w) {
    if (auto self = weak.lock()) imported(*self, w, shared);
  };
  if (!app().openURL(run->source)) smokeFail("Synthetic fig could not be selected");
}

}  // namespace zorla
