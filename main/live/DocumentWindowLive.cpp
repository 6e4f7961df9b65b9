// A window's two background duties, run by the application's one-second
// timer: noticing when another program rewrites the saved project (and
// handing a valid copy to the page), and keeping the live-context sidecar up
// to date while the user shares the window with local tools. Also the switch
// for sharing and its consent sheet.
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <utility>

#include "main/live/LiveContextFile.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Iso8601.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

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

constexpr double kBusyRetrySeconds = 3;
constexpr double kPublishTimeoutSeconds = 15;

double uptimeSeconds(WindowHost& host) {
  return std::chrono::duration<double>(host.queue().uptime()).count();
}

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
  std::optional<WebImage> image;
  std::optional<std::filesystem::path> destination;
  std::shared_ptr<std::atomic<std::uint64_t>> written;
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
  p.image.reset();
  if (screenshot) {
    p.record["screenshot"] = std::move(*screenshot);
  } else {
    p.record["screenshot"] = nullptr;
  }
  if (!LiveContextFile::write(json::serialize(p.record), *p.destination)) return;
  p.written->store(p.generation);
  p.failed = false;
}

}  // namespace

bool DocumentWindow::liveVisible() const { return window_->isVisible() && !window_->isMinimized(); }

void DocumentWindow::liveTick() {
  syncSavedFile();
  publishLive();
}

void DocumentWindow::syncSavedFile() {
  if (!ready_ || !session_.file || !state_) return;
  if (saveInFlight_ || closing_ || closed_ || showsSheet()) return;
  const double u = uptimeSeconds(host_);
  if (live_.syncing || u < live_.retryAt) return;
  if (live_.pending && !state_->dirty) {
    // The page is clean again: offer the declined outside version once more.
    live_.pending.reset();
    live_.stamp.reset();
  }
  const std::filesystem::path file = *session_.file;
  struct stat st {};
  // A link, a folder or a special file at the project path is never read.
  if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const std::array<std::int64_t, 4> stamp{static_cast<std::int64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
                                          static_cast<std::int64_t>(st.st_mtim.tv_sec),
                                          static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
  if (live_.stamp == stamp) return;
  struct stat lock {};
  // A writer holds the lock: look again next tick, without taking it.
  if (::lstat(ProjectFileSafety::lockPath(file).c_str(), &lock) == 0) return;
  live_.stamp = stamp;

  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return;
  std::string fingerprint = ProjectFileSafety::fingerprint(*bytes);
  if (fingerprint == session_.fingerprint || fingerprint == live_.pending || fingerprint == live_.refused) return;
  auto envelope = Studio::project(*bytes);
  if (!envelope || envelope->id != state_->id) {
    live_.refused = fingerprint;
    externalNotice(kInvalidNotice);
    return;
  }
  live_.syncing = true;
  web_->callAsync(kExternalDocument, json::Object{{"raw", envelope->raw}},
                  [weak = weak_from_this(), fingerprint = std::move(fingerprint), u](PageResult result) {
                    auto self = weak.lock();
                    if (!self || self->closed_) return;
                    LiveState& live = self->live_;
                    live.syncing = false;
                    const json::Value* answer = (result && *result) ? &**result : nullptr;
                    const json::String* text = (answer && answer->is_string()) ? &answer->get_string() : nullptr;
                    if (text && *text == "reloaded") {
                      auto s = self->session_;
                      s.fingerprint = fingerprint;
                      self->setSession(std::move(s));
                      live.pending.reset();
                      self->host_.persistSessions();
                    } else if (text && *text == "dirty") {
                      live.pending = fingerprint;
                      self->externalNotice(kDirtyNotice);
                    } else if (text && *text == "busy") {
                      live.stamp.reset();
                      live.retryAt = u + kBusyRetrySeconds;
                    } else {
                      live.refused = fingerprint;
                    }
                  });
}

void DocumentWindow::externalNotice(std::string_view text) {
  web_->callAsync(kExternalNotice, json::Object{{"text", text}}, nullptr);
}

void DocumentWindow::publishLive() {
  const double now = uptimeSeconds(host_);
  // A page that never answers holds publishing up for so long, no longer.
  if (live_.publishing && now - live_.startedAt > kPublishTimeoutSeconds) live_.publishing = false;
  if (!session_.shareLive || !ready_ || !session_.file || !session_.fingerprint || !state_ || closed_) return;
  if (live_.publishing || saveInFlight_) return;
  const bool visible = liveVisible();
  live_.publishing = true;
  live_.startedAt = now;
  const std::uint64_t generation = ++livePublishing_.started;
  // A change of visibility asks for a whole snapshot, to add or drop the screenshot.
  const std::string previous = visible == live_.visible ? live_.key : std::string();
  web_->callAsync(
      kLiveContext, json::Object{{"previous", previous}},
      [weak = weak_from_this(), documentId = state_->id, fingerprint = *session_.fingerprint, visible,
       generation](PageResult result) {
        auto self = weak.lock();
        if (!self || self->closed_) return;
        const bool latest = generation == self->livePublishing_.started;
        const json::Object* answer = (result && *result && (*result)->is_object()) ? &(*result)->get_object() : nullptr;
        std::optional<LiveContextFile::Snapshot> snapshot;
        if (answer && !answer->contains("unchanged")) snapshot = LiveContextFile::snapshot(*answer, documentId);
        if (!snapshot) {
          if (latest) self->live_.publishing = false;
          return;
        }
        auto publish = std::make_shared<Publish>();
        publish->generation = generation;
        publish->visible = visible;
        publish->key = std::move(snapshot->key);
        publish->record = std::move(snapshot->record);
        publish->written = self->livePublishing_.written;

        auto write = [weak, fingerprint, publish](std::optional<WebImage> image) {
          auto window = weak.lock();
          if (!window || window->closed_) return;
          publish->image = std::move(image);
          publish->record["savedRevision"] = window->session_.fingerprint.value_or(fingerprint);
          publish->record["capturedAt"] = capturedAt();
          if (window->session_.file) publish->destination = LiveContextFile::url(*window->session_.file);
          BackgroundQueue* background = window->host_.services().background;
          if (!background) {
            if (publish->generation == window->livePublishing_.started) window->live_.publishing = false;
            return;
          }
          background->run([publish] { encodeAndWrite(*publish); }, [weak, publish] {
            auto owner = weak.lock();
            if (!owner || owner->closed_) {
              // The close removed the sidecar before this write landed; the
              // consent promises it is gone once the window is.
              if (!publish->failed) (void)::unlink(publish->destination->c_str());
              return;
            }
            if (publish->generation == owner->livePublishing_.started) {
              owner->live_.publishing = false;
              if (!publish->failed) {
                owner->live_.key = publish->key;
                owner->live_.visible = publish->visible;
              }
            }
            // Sharing ended while this was in flight: what it wrote must not stay.
            if (!owner->session_.shareLive && owner->session_.file) LiveContextFile::remove(*owner->session_.file);
          });
        };
        if (visible) {
          self->web_->snapshot(std::move(write));
        } else {
          write(std::nullopt);
        }
      });
}

void DocumentWindow::toggleLiveContext() {
  if (session_.shareLive) {
    auto s = session_;
    s.shareLive = false;
    setSession(std::move(s));
    live_.key.clear();
    host_.persistSessions();
    return;
  }
  if (!session_.file) return;
  Alert alert{std::string(kConsentMessage), std::string(kConsentText), {"Share", "Cancel"}, 1};
  host_.services().sheets.beginSheet(*window_, std::move(alert), [weak = weak_from_this()](int button) {
    auto self = weak.lock();
    if (!self || self->closed_ || button != 0) return;
    auto s = self->session_;
    s.shareLive = true;
    self->setSession(std::move(s));
    self->live_.key.clear();
    self->host_.persistSessions();
    self->publishLive();
  });
  if (auto response = host_.selfTest().takeAlertResponse()) {
    int button = *response;
    host_.queue().post([weak = weak_from_this(), button] {
      if (auto self = weak.lock(); self && !self->closed_) {
        self->host_.services().sheets.clickSheetButton(*self->window_, button);
      }
    });
  }
}

}  // namespace zorla
