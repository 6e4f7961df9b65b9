// A window's look at its saved file and its live-context publishing, and the
// switch for sharing with its consent sheet (WindowLive.h).
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <utility>

#include "main/files/ProjectEnvelope.h"
#include "main/live/LiveContextFile.h"
#include "main/live/WindowLive.h"
#include "main/ports/BackgroundQueue.h"
#include "main/ports/MainQueue.h"
#include "main/ports/SelfTestHooks.h"
#include "main/ports/Sheets.h"
#include "main/ports/WebPort.h"
#include "main/ports/WindowPort.h"
#include "projectmodel/Iso8601.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

// Each script is the body of an async function. The free name in it (raw, text or previous) is the
// key of the argument object handed to callAsync with it, so the two must be renamed together.
constexpr std::string_view kExternalDocument = "return await window.__studioNative('external-document',raw);";
constexpr std::string_view kExternalNotice = "return await window.__studioNative('external-notice',text);";
constexpr std::string_view kLiveContext = "return await window.__studioNative('live-context',previous);";

constexpr std::string_view kInvalidNotice =
    "The saved file changed outside Zorla but is not a valid copy of this project. It was not loaded.";
constexpr std::string_view kDirtyNotice =
    "The saved file changed outside Zorla. Your unsaved edits are kept; Save will ask before replacing it.";

constexpr std::string_view kConsentMessage = "Share this window with local MCP tools?";
constexpr std::string_view kConsentText =
    "While sharing is on, Zorla keeps a private file beside this project containing its current page, selection, "
    "a screenshot of this window and rendered artwork, including unsaved changes. Local programs you run can read "
    "it. It stays on this computer and is removed when you turn sharing off or close the window.";

// Counted from the start of the sync that was answered "busy", not from the answer. A sync begun
// at uptime 100 is tried again on the first tick at or after 103, even when the answer came at
// 102.
constexpr double kBusyRetrySeconds = 3;
constexpr double kPublishTimeoutSeconds = 15;

double uptimeSeconds(MainQueue& queue) {
  return std::chrono::duration<double>(queue.uptime()).count();
}

// Cuts the time to whole seconds, then widens it to the milliseconds the formatter takes: 12.987 s
// is written as 12 s.
std::string capturedAt() {
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return iso8601::format(std::chrono::time_point_cast<std::chrono::milliseconds>(now), false);
}

// What one publish carries from the page's answer to the worker and back.
struct Publish {
  std::uint64_t generation = 0;
  bool visible = false;
  std::string key;
  json::Object record;
  // Set only for a window that was visible when the publish began.
  std::optional<WebImage> image;
  // Stays empty when the window has no saved file by the time the page has answered; nothing is
  // written then.
  std::optional<std::filesystem::path> destination;
  // Shared with the window's LivePublishing, so the worker can still read and store it after the
  // window has gone.
  std::shared_ptr<std::atomic<std::uint64_t>> written;
  // True until the write has succeeded, so every early return in encodeAndWrite counts as a
  // failure.
  bool failed = true;
};

// On the worker: the screenshot is encoded here too, so no PNG work holds
// up the main thread.
void encodeAndWrite(Publish& p) {
  if (!p.destination) return;
  // A newer publish of this window already wrote: this one is stale.
  if (p.generation < p.written->load()) return;
  std::optional<json::Object> screenshot;
  if (p.image) screenshot = LiveContextFile::png(*p.image);
  // The pixels are no longer needed, so this reference to them is dropped before the JSON text is
  // built.
  p.image.reset();
  if (screenshot) {
    p.record["screenshot"] = std::move(*screenshot);
  } else {
    // The member is present in each record written, as null when there was no image or it could
    // not be encoded within the limit.
    p.record["screenshot"] = nullptr;
  }
  if (!LiveContextFile::write(json::serialize(p.record), *p.destination)) return;
  // Stored only after a successful write, so a failed one does not block others. If generation 5
  // has been written, a late 4 stops at the check above with `failed` still true.
  p.written->store(p.generation);
  p.failed = false;
}

}  // namespace

bool WindowLive::liveVisible() const { return host_.window().isVisible() && !host_.window().isMinimized(); }

void WindowLive::liveTick() {
  syncSavedFile();
  publishLive();
}

// Goes from the cheapest test to the dearest: the file's stamp, then the fingerprint of its bytes,
// then the envelope check, and only then the page. The page decides whether to load the copy; its
// answer sets which fingerprint is remembered, and so whether the same content is offered again.
void WindowLive::syncSavedFile() {
  const std::optional<std::string> documentId = host_.documentId();
  const std::optional<std::filesystem::path> savedFile = host_.savedFile();
  if (!host_.ready() || !savedFile || !documentId) return;
  // Returning here leaves the stamp alone, so a change made during a save or under a sheet is
  // still found by a later tick.
  if (host_.saveInFlight() || host_.closing() || host_.isClosed() || host_.showsSheet()) return;
  const double u = uptimeSeconds(host_.queue());
  if (live_.syncing || u < live_.retryAt) return;
  if (live_.pending && !host_.documentDirty()) {
    // The page is clean again: offer the declined outside version once more.
    live_.pending.reset();
    // The file itself has not changed since it was declined, so without this the stamp comparison
    // below would end the look.
    live_.stamp.reset();
  }
  const std::filesystem::path file = *savedFile;
  struct stat st {};
  // A link, a folder or a special file at the project path is never read.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // The inode shows a file renamed over the old one even at equal size and time; the nanoseconds
  // show a second write of the same size within one second.
  const std::array<std::int64_t, 4> stamp{static_cast<std::int64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                                          static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  if (live_.stamp == stamp) return;
  struct stat lock {};
  // A writer holds the lock: look again next tick, without taking it.
  if (::lstat(ProjectFileSafety::lockPath(file).c_str(), &lock) == 0) return;
  // Noted before the read, so content that cannot be read or is turned down is not read again
  // every second, only once the stamp changes. A write that lands during the read gives a new
  // stamp for the next tick.
  live_.stamp = stamp;

  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return;
  std::string fingerprint = ProjectFileSafety::fingerprint(*bytes);
  // A new stamp does not mean new content. The window's own save, or a touch of the file, ends
  // here because its fingerprint is already known as saved, declined or refused.
  if (fingerprint == host_.savedRevision() || fingerprint == live_.pending || fingerprint == live_.refused) return;
  auto envelope = ProjectEnvelope::check(*bytes);
  if (!envelope || envelope->id != *documentId) {
    // Remembered so that the notice appears once for this content and not again when only the
    // stamp moves.
    live_.refused = fingerprint;
    externalNotice(kInvalidNotice);
    return;
  }
  live_.syncing = true;
  host_.web().callAsync(kExternalDocument, json::Object{{"raw", envelope->raw}},
                        [this, weak = host_.lifetime(), fingerprint = std::move(fingerprint), u](PageResult result) {
                          auto owner = weak.lock();
                          // The lock comes first: once the owner has gone, `this` and `host_` must
                          // not be touched.
                          if (!owner || host_.isClosed()) return;
                          LiveState& live = live_;
                          live.syncing = false;
                          // A failed call, an empty answer and an answer that is no string all
                          // leave `text` null and end in the last branch.
                          const json::Value* answer = (result && *result) ? &**result : nullptr;
                          const json::String* text =
                              (answer && answer->is_string()) ? &answer->get_string() : nullptr;
                          if (text && *text == "reloaded") {
                            // The page now shows the outside version, so its fingerprint becomes
                            // the saved revision and the next look finds nothing new.
                            host_.setSavedRevision(fingerprint);
                            live.pending.reset();
                            host_.persistSessions();
                          } else if (text && *text == "dirty") {
                            live.pending = fingerprint;
                            externalNotice(kDirtyNotice);
                          } else if (text && *text == "busy") {
                            // Without clearing the stamp the unchanged file would never be offered
                            // again; retryAt keeps the next ticks from asking too soon.
                            live.stamp.reset();
                            live.retryAt = u + kBusyRetrySeconds;
                          } else {
                            live.refused = fingerprint;
                          }
                        });
}

void WindowLive::externalNotice(std::string_view text) {
  // No completion is passed: nothing depends on whether the notice was shown.
  host_.web().callAsync(kExternalNotice, json::Object{{"text", text}}, nullptr);
}

// Runs in stages: the page's snapshot, a picture of the window if visible, encoding and writing on
// the worker, then the bookkeeping back here. Each stage back on the main thread locks the owner
// again, since the window may close in between. `publishing` stays true across the stages, so a
// tick starts no second publish before the timeout.
void WindowLive::publishLive() {
  const double now = uptimeSeconds(host_.queue());
  // A page that never answers holds publishing up for so long, no longer.
  if (live_.publishing && now - live_.startedAt > kPublishTimeoutSeconds) live_.publishing = false;
  const std::optional<std::string> documentId = host_.documentId();
  const std::optional<std::string> revision = host_.savedRevision();
  if (!host_.sharesLive() || !host_.ready() || !host_.savedFile() || !revision || !documentId || host_.isClosed()) {
    return;
  }
  if (live_.publishing || host_.saveInFlight()) return;
  const bool visible = liveVisible();
  live_.publishing = true;
  live_.startedAt = now;
  // Taken before the page is asked, so the number follows the order of asking. If 7 times out and
  // 8 starts, a late answer to 7 no longer equals `started` and leaves `publishing` alone.
  const std::uint64_t generation = ++livePublishing_.started;
  // A change of visibility asks for a whole snapshot, to add or drop the screenshot.
  const std::string previous = visible == live_.visible ? live_.key : std::string();
  host_.web().callAsync(
      kLiveContext, json::Object{{"previous", previous}},
      [this, weak = host_.lifetime(), documentId = *documentId, fingerprint = *revision, visible,
       generation](PageResult result) {
        auto self = weak.lock();
        if (!self || host_.isClosed()) return;
        const bool latest = generation == livePublishing_.started;
        const json::Object* answer = (result && *result && (*result)->is_object()) ? &(*result)->get_object() : nullptr;
        std::optional<LiveContextFile::Snapshot> snapshot;
        // An "unchanged" answer leaves the sidecar as it stands and ends the publish, as does a
        // snapshot that fails its check.
        if (answer && !answer->contains("unchanged")) snapshot = LiveContextFile::snapshot(*answer, documentId);
        if (!snapshot) {
          if (latest) live_.publishing = false;
          return;
        }
        // Shared because it passes through several callbacks and may outlive the window while the
        // worker holds it.
        auto publish = std::make_shared<Publish>();
        publish->generation = generation;
        publish->visible = visible;
        publish->key = std::move(snapshot->key);
        publish->record = std::move(snapshot->record);
        publish->written = livePublishing_.written;

        auto write = [this, weak, fingerprint, publish](std::optional<WebImage> image) {
          auto window = weak.lock();
          if (!window || host_.isClosed()) return;
          publish->image = std::move(image);
          // Read again because a save may have finished since the page was asked; the revision
          // from the start is the fallback.
          publish->record["savedRevision"] = host_.savedRevision().value_or(fingerprint);
          publish->record["capturedAt"] = capturedAt();
          // The path is taken as late as possible, so the sidecar goes beside the file the window
          // has now.
          if (auto file = host_.savedFile()) publish->destination = LiveContextFile::url(*file);
          BackgroundQueue* background = host_.background();
          if (!background) {
            if (publish->generation == livePublishing_.started) live_.publishing = false;
            return;
          }
          // The work captures only the publish, no window or host, so the worker touches no state
          // of the main thread.
          background->run([publish] { encodeAndWrite(*publish); }, [this, weak, publish] {
            auto owner = weak.lock();
            if (!owner || host_.isClosed()) {
              // The close removed the sidecar before this write landed; the
              // consent promises it is gone once the window is.
              if (!publish->failed) (void)::unlink(publish->destination->c_str());
              return;
            }
            if (publish->generation == livePublishing_.started) {
              live_.publishing = false;
              if (!publish->failed) {
                // Kept only after a successful write. After a failure the next tick sends the
                // older key, so the page is not told that this snapshot has been stored.
                live_.key = publish->key;
                live_.visible = publish->visible;
              }
            }
            // Sharing ended while this was in flight: what it wrote must not stay.
            if (auto file = host_.savedFile(); !host_.sharesLive() && file) LiveContextFile::remove(*file);
          });
        };
        if (visible) {
          host_.web().snapshot(std::move(write));
        } else {
          write(std::nullopt);
        }
      });
}

void WindowLive::toggleLiveContext() {
  if (host_.sharesLive()) {
    host_.setSharesLive(false);
    live_.key.clear();
    host_.persistSessions();
    return;
  }
  if (!host_.savedFile()) return;
  Alert alert{std::string(kConsentMessage), std::string(kConsentText), {"Share", "Cancel"}, 1};
  host_.sheets().beginSheet(host_.window(), std::move(alert), [this, weak = host_.lifetime()](int button) {
    auto self = weak.lock();
    // Button 0 is "Share"; any other answer leaves sharing off.
    if (!self || host_.isClosed() || button != 0) return;
    host_.setSharesLive(true);
    // An empty key asks for a whole snapshot. With an old one the page could answer "unchanged"
    // and no sidecar would be written.
    live_.key.clear();
    host_.persistSessions();
    publishLive();
  });
  // In a self-test the prepared answer is posted to the queue, so the click comes after this call
  // has returned and takes the same path as a user's.
  if (auto response = host_.selfTest().takeAlertResponse()) {
    int button = *response;
    host_.queue().post([this, weak = host_.lifetime(), button] {
      if (auto self = weak.lock(); self && !host_.isClosed()) {
        host_.sheets().clickSheetButton(host_.window(), button);
      }
    });
  }
}

}  // namespace zorla
