// Integration step 11: sharing a window with local tools is opt-in, private
// and current. The consent sheet guards it, the sidecar beside the saved
// project carries the document, a real snapshot and rendered artwork, a
// separate process reads the same selection, unsaved edits show, a planted
// link is replaced rather than written through, and turning sharing off
// removes the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/live/LiveContextFile.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/SmokeFlow.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/BoundedFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/render/ImageDecoder.h"

namespace zorla {

namespace {

using WindowPtr = std::shared_ptr<DocumentWindow>;

constexpr std::string_view kToggle = "native-live-context";
// The id the sidecar must carry for the project under test.
constexpr std::string_view kDocumentId = "native-integration";
constexpr std::string_view kVictim = "victim.txt";
constexpr std::string_view kKeep = "keep";
// Time given to a declined request to do something wrong; as nothing should happen, there is no
// event to wait for.
constexpr double kDeclineWait = 1.5;
// The same kind of wait after sharing ends, long enough to catch a late publish.
constexpr double kQuietWait = 1.6;
constexpr int kMinScreenshotWidth = 101;

// lstat looks at the path itself, so a link counts as present even when its target is gone. Any
// lstat error reads as absent.
bool present(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// One byte is enough: readlink cuts the target short without failing, and only success matters. It
// fails for a regular file and for a missing path, so both give false.
bool isLink(const std::filesystem::path& path) {
  char target[1];
  return ::readlink(path.c_str(), target, sizeof target) >= 0;
}

// The view refers to text held by the record, which must outlive it.
std::optional<std::string_view> text(const json::Object& record, std::string_view key) {
  return json::stringMember(record, key);
}

// A record without artwork, or artwork without a scope, matches no scope.
bool hasScope(const json::Object& record, std::string_view scope) {
  const json::Object* artwork = json::objectMember(record, "artwork");
  return artwork && json::stringMember(*artwork, "scope") == scope;
}

// True only for a list with at least one entry and nothing but strings; a single other value
// rejects it.
bool hasSelection(const json::Object& record) {
  const json::Array* selection = json::arrayMember(record, "selection");
  if (!selection || selection->empty()) return false;
  for (const auto& id : *selection) {
    if (!id.is_string()) return false;
  }
  return true;
}

// A missing key or a value that is not an integer is unequal to any number.
bool integerEquals(const json::Object& object, std::string_view key, std::int64_t want) {
  const json::Value* value = json::member(object, key);
  auto n = value ? json::integer(*value) : std::nullopt;
  return n && *n == want;
}

// The run's continuation while the SelfTestRun and its window are there.
struct LiveRun {
  // Weak, so a pending continuation keeps neither the run nor the window alive.
  std::weak_ptr<SelfTestRun> studio;
  std::weak_ptr<DocumentWindow> window;
  std::filesystem::path project;
  std::function<void()> next;
  // The menu and its item are filled in by integrationLive and read in liveShared. The second
  // LiveRun, made in liveDirtyStep, leaves them empty.
  std::shared_ptr<MenuItem> toggle;
  std::shared_ptr<Menu> resources;
  // Set in liveShared from the decoded image and compared in liveReader with what the other
  // process reports.
  int screenshotWidth = 0;
};
using Run = std::shared_ptr<LiveRun>;

// Turns a step that needs the run and window into a plain callback, with smokeflow::guarded
// looking both up when it fires. The closure shares ownership of the LiveRun, so its fields last
// until the step has run.
template <typename Then>
std::function<void()> resume(const Run& run, Then then) {
  return smokeflow::guarded(run->studio, run->window, {"Integration window closed", true},
                            [run, then = std::move(then)](SelfTestRun& studio, const WindowPtr& window) {
                              then(studio, window);
                            });
}

// Reads the sidecar afresh at each poll. A file that is absent or does not parse counts as not
// yet, so a publish in progress does not fail the wait.
void waitRecord(SelfTestRun& studio, const Run& run, std::string label, std::function<bool(const json::Object&)> holds,
                std::function<void()> then) {
  studio.until(std::move(label), [project = run->project, holds = std::move(holds)] {
    auto record = SelfTestRun::liveRecord(project);
    return record && holds(*record);
  }, std::move(then));
}

// The steps call forward: liveShared, liveSelection, liveReader, then liveDirtyStep with a LiveRun
// of its own.
void liveShared(const Run& run);
void liveSelection(const Run& run);
void liveReader(const Run& run);

// Reached through a bare callback rather than resume, so it locks the run and the window itself.
void liveShared(const Run& run) {
  auto studio = run->studio.lock();
  auto window = run->window.lock();
  if (!studio || !window) return;
  const auto sidecar = LiveContextFile::url(run->project);
  auto record = SelfTestRun::liveRecord(run->project);
  if (!record) return studio->smokeFail("live record");
  // The menu item's state is refreshed by update; without it the check could read the state from
  // before sharing began.
  run->resources->update();
  if (!studio->check(run->toggle->state == 1, "sharing control shows its on state")) return;

  struct stat st {};
  // lstat keeps a link from passing on its target's mode. The mask keeps the nine permission bits,
  // so 0600 passes and 0644 does not.
  bool privateFile = ::lstat(sidecar.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600;
  if (!studio->check(privateFile, "live context file is private")) return;

  // The publisher is this very process, so the pid must be our own.
  bool identified = text(*record, "format") == LiveContextFile::format &&
                    text(*record, "documentId") == kDocumentId &&
                    integerEquals(*record, "pid", static_cast<std::int64_t>(::getpid()));
  if (!studio->check(identified, "live context identifies its document and publisher")) return;

  auto onDisk = ProjectFileSafety::current(run->project);
  std::optional<std::string> current = onDisk ? *onDisk : std::nullopt;
  auto saved = text(*record, "savedRevision");
  std::optional<std::string> savedRevision = saved ? std::optional<std::string>(*saved) : std::nullopt;
  // Two unknown revisions compare equal. The dirty flag must be present and false: a missing one
  // is nullopt, which does not equal false.
  if (!studio->check(savedRevision == current && json::boolMember(*record, "dirty") == false,
                     "live context carries the saved revision")) {
    return;
  }

  // decodedPng also compares the declared size with the pixels, so the width kept below is the
  // real one.
  auto screenshot = SelfTestRun::decodedPng(json::member(*record, "screenshot"));
  if (!screenshot) return studio->smokeFail("screenshot PNG");
  auto [w, h] = *screenshot;
  run->screenshotWidth = w;
  std::string label = "actual WKWebView snapshot decodes as a PNG up to 1,600 pixels wide (" + std::to_string(w) +
                      "x" + std::to_string(h) + ")";
  // The lower bound rejects a token image: 100 pixels fails, 101 passes.
  if (!studio->check(w >= kMinScreenshotWidth && w <= LiveContextFile::screenshotWidth, label)) return;

  // Whole-page artwork is expected before select-all; liveSelection then expects the scope to
  // change.
  if (!studio->check(SelfTestRun::decodedPng(json::member(*record, "artwork")) && hasScope(*record, "page"),
                     "page artwork renders through the editor")) {
    return;
  }
  studio->command(*window, "select-all", resume(run, [run](SelfTestRun&, const WindowPtr&) { liveSelection(run); }));
}

void liveSelection(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  // Waits for the selection alone. The artwork is checked afterwards on a fresh read, so a record
  // with a selection but page artwork fails.
  waitRecord(*studio, run, "selection published", hasSelection, resume(run, [run](SelfTestRun& s, const WindowPtr&) {
    // Just seen with its selection; gone or broken now is a failure too.
    auto record = SelfTestRun::liveRecord(run->project);
    if (!record) return s.smokeFail("live record");
    if (!s.check(hasScope(*record, "selection") && SelfTestRun::decodedPng(json::member(*record, "artwork")),
                 "selection change republishes selection artwork")) {
      return;
    }
    liveReader(run);
  }));
}

// Has to run before liveDirtyStep makes an edit, because the reader must still find the live
// document equal to the saved file.
void liveReader(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  studio->runCli({"--project", run->project.string(), "live"}, "", [run](const json::Object& reply) {
    auto owner = run->studio.lock();
    if (!owner) return;
    const json::Value* count = json::member(reply, "selectionCount");
    auto selected = count ? json::integer(*count) : std::nullopt;
    // More than one is required, as select-all was used: a count of 1 fails, 2 passes.
    if (!owner->check(selected && *selected > 1 && json::boolMember(reply, "matchesSavedFile") == true,
                       "separate-process MCP reader resolves the live selection")) {
      return;
    }
    const json::Object* screenshot = json::objectMember(reply, "screenshot");
    if (!owner->check(screenshot && integerEquals(*screenshot, "width", run->screenshotWidth),
                       "separate-process MCP reader sees the screenshot")) {
      return;
    }
    // Called at once, to get the guarded window here. The continuation moves into the next
    // LiveRun, so this one must not call next afterwards.
    resume(run, [run](SelfTestRun& s, const WindowPtr& w) { s.liveDirtyStep(w, run->project, std::move(run->next)); })();
  });
}

// Writes `content` over `path` in place, as a plain data write does.
std::optional<Error> plainWrite(const std::filesystem::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // A stream may fail without setting errno; EIO then stands in, so the error never carries code
  // 0.
  if (!out) return Error::posix(errno ? errno : EIO);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // Closing flushes the buffer, so a write that fails only at that point is still seen by the test
  // below.
  out.close();
  if (!out) return Error::posix(errno ? errno : EIO);
  return std::nullopt;
}

// The planted link: a file of ours, and the sidecar replaced by a link to it.
std::optional<Error> plantLink(const std::filesystem::path& sidecar, const std::filesystem::path& victim) {
  // The order matters: the target gets its content first, and the sidecar must be gone before
  // symlink, which refuses an existing path.
  if (auto failed = plainWrite(victim, kKeep)) return failed;
  if (::unlink(sidecar.c_str()) != 0) return Error::posix(errno);
  if (::symlink(victim.c_str(), sidecar.c_str()) != 0) return Error::posix(errno);
  return std::nullopt;
}

void dirtyOptOut(const Run& run);

// Plants the link while the document is dirty, then uses undo as the change that makes the window
// publish again.
void dirtyLink(const Run& run) {
  auto studio = run->studio.lock();
  auto window = run->window.lock();
  if (!studio || !window) return;
  const auto sidecar = LiveContextFile::url(run->project);
  const auto victim = run->project.parent_path() / kVictim;
  if (auto failed = plantLink(sidecar, victim)) return studio->smokeFail(failed->localizedDescription());
  studio->command(*window, "undo", resume(run, [run, sidecar, victim](SelfTestRun& s, const WindowPtr&) {
    // This ends when the path is no longer a link, which a missing file satisfies too. What it
    // guards is decided by reading the link's old target next.
    s.until("symlink replaced", [sidecar] { return !isLink(sidecar); },
            resume(run, [run, victim](SelfTestRun& t, const WindowPtr&) {
              // The limit is the exact length of the expected text, four bytes for "keep", so a
              // target that had received a whole document would be refused as too large.
              const BoundedFile::Limit limit{kKeep.size(), Error::own("not a regular file", 1),
                                             Error::own("too large", 2)};
              auto kept = BoundedFile::read(victim, limit);
              if (!t.check(kept && *kept == kKeep,
                           "publishing replaces a planted link instead of writing through it")) {
                return;
              }
              dirtyOptOut(run);
            }));
  }));
}

// Sharing goes off through the same command that turned it on, then a quiet spell must pass
// without a new sidecar.
void dirtyOptOut(const Run& run) {
  auto studio = run->studio.lock();
  if (!studio) return;
  const auto sidecar = LiveContextFile::url(run->project);
  studio->app().command(kToggle);
  // Waits for the file first and looks at the session flag second, so both the removal and the
  // setting are covered.
  studio->until("sidecar removed", [sidecar] { return !present(sidecar); },
                resume(run, [run, sidecar](SelfTestRun& s, const WindowPtr& w) {
                  if (!s.check(!w->session().shareLive, "turning sharing off removes the live context")) return;
                  s.later(kQuietWait, resume(run, [run, sidecar](SelfTestRun& t, const WindowPtr& shared) {
                    if (!t.check(!present(sidecar), "nothing republishes after sharing is off")) return;
                    // Back on, without the consent sheet, for the report's
                    // check that closing the window removes the file.
                    t.session(*shared, true);
                    // Any readable record will do, as the only point is that the file exists again
                    // when next runs.
                    waitRecord(t, run, "republished for close check", [](const json::Object&) { return true; },
                               resume(run, [run](SelfTestRun&, const WindowPtr&) { run->next(); }));
                  }));
                }));
}

}  // namespace

// An unreadable, oversized or malformed file, or one whose top level is no object, gives nullopt.
// Pollers take that as not yet, direct callers as a failure.
std::optional<json::Object> SelfTestRun::liveRecord(const std::filesystem::path& project) {
  // The application never writes a larger sidecar.
  const BoundedFile::Limit limit{LiveContextFile::limit, Error::own("The live context is not a regular file.", 1),
                                 Error::own(LiveContextFile::oversizeDomain, 1)};
  auto bytes = BoundedFile::read(LiveContextFile::url(project), limit);
  if (!bytes) return std::nullopt;
  auto parsed = json::parse(*bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed->as_object());
}

// Takes a record with base64 data and its declared width and height, and returns the size only if
// the data decodes as a PNG of just that size. Any mismatch gives nullopt: a declared width of 800
// over 801 decoded pixels, for instance.
std::optional<std::pair<int, int>> SelfTestRun::decodedPng(const json::Value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const json::Object& record = value->get_object();
  auto data = json::stringMember(record, "data");
  if (!data) return std::nullopt;
  auto bytes = Base64::decode(*data);
  if (!bytes) return std::nullopt;
  std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
  // The format is judged from the bytes before decoding, so another image type that the decoder
  // could read does not pass as PNG.
  if (ImageDecoder::sniff(raw) != ImageFormat::png) return std::nullopt;
  // At its own size: nothing scaled, so the pixel size is the file's.
  auto image = ImageDecoder::decode(raw, static_cast<int>(ImageDecoder::maxDimension));
  if (!image) return std::nullopt;
  const int width = cairo_image_surface_get_width(image->get());
  const int height = cairo_image_surface_get_height(image->get());
  const json::Value* w = json::member(record, "width");
  auto declaredWidth = w ? json::integer(*w) : std::nullopt;
  if (!declaredWidth || *declaredWidth != width) return std::nullopt;
  const json::Value* h = json::member(record, "height");
  auto declaredHeight = h ? json::integer(*h) : std::nullopt;
  if (!declaredHeight || *declaredHeight != height) return std::nullopt;
  return std::pair{width, height};
}

// Changes the sharing flag on a copy of the session and sets the whole back, so the other fields
// stay as they were. No consent sheet is involved.
void SelfTestRun::session(DocumentWindow& window, bool share) {
  WindowSession session = window.session();
  session.shareLive = share;
  // The session's change handling removes the sidecar when sharing ends.
  window.setSession(std::move(session));
  // The next publish asks the page for a whole snapshot.
  window.live().state().key.clear();
}

// Declines the consent sheet first and accepts it second, so the refusal is tested while no
// sidecar has ever been written by this run.
void SelfTestRun::integrationLive(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                             std::function<void()> next) {
  auto run = std::make_shared<LiveRun>();
  run->studio = weak_from_this();
  run->window = window;
  run->project = project;
  run->next = std::move(next);
  const auto sidecar = LiveContextFile::url(project);
  // A file left over from before would make the later presence and absence checks meaningless.
  if (!check(!present(sidecar), "no live context exists before opting in")) return;

  // The answer is set before the command that opens the sheet. Here 1 declines; the 0 set further
  // down accepts.
  hooks_.smokeAlertResponse = 1;
  app().command(kToggle);
  later(kDeclineWait, resume(run, [run, sidecar](SelfTestRun& s, const WindowPtr& w) {
    if (!s.check(!w->session().shareLive && !present(sidecar), "declining the consent sheet shares nothing")) return;
    run->resources = s.integrationMenu("Resources");
    if (!run->resources) return;
    run->toggle = s.menuItem(*run->resources, kToggle);
    if (!run->toggle) return;
    // Refreshes the item so that state and enabled describe the window as it is after the refusal.
    run->resources->update();
    if (!s.check(run->toggle->state == 0 && run->toggle->enabled,
                 "sharing control is off and available for a saved project")) {
      return;
    }
    s.hooks().smokeAlertResponse = 0;
    s.app().command(kToggle);
    // Waits for a record that has a screenshot, not just for the file, because liveShared decodes
    // the screenshot straight away.
    waitRecord(s, run, "sidecar published",
               [](const json::Object& record) { return json::objectMember(record, "screenshot") != nullptr; },
               [run] { liveShared(run); });
  }));
}

// Starts a new LiveRun for the second half: an unsaved edit, the planted link, then opting out.
void SelfTestRun::liveDirtyStep(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& project,
                           std::function<void()> next) {
  auto run = std::make_shared<LiveRun>();
  run->studio = weak_from_this();
  run->window = window;
  run->project = project;
  run->next = std::move(next);
  // Adding a page is the unsaved edit. The undo in dirtyLink takes it back and so causes the next
  // publish.
  command(*window, "page", resume(run, [run](SelfTestRun& s, const WindowPtr&) {
    waitRecord(s, run, "dirty published",
               [](const json::Object& record) { return json::boolMember(record, "dirty") == true; },
               resume(run, [run](SelfTestRun& t, const WindowPtr&) {
                 if (!t.check(true, "unsaved edits are flagged in the live context")) return;
                 dirtyLink(run);
               }));
  }));
}

}  // namespace zorla
