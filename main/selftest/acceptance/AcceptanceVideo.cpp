// The video group: the page exports a card that moves for one second as MP4
// and as WebM through the native save. The MP4 is an ISO media file whose
// frames, decoded off the main thread, show the card in two places; the WebM
// is an EBML file that the page's own engine reads back.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"

namespace zorla {

namespace {

constexpr double kSaveSeconds = 25;
// The first frame just after the start; the second 0.1 s before the end, but
// never before 0.3 s.
constexpr double kFirstFrame = 0.05;
constexpr double kEndMargin = 0.1;
constexpr double kEarliestSecond = 0.3;
// A sample changed by this much or more counts as moved; more than
// kMovedSamples of them over a video longer than kShortest pass.
constexpr int kChangedStep = 25;
constexpr std::size_t kMovedSamples = 40;
constexpr double kShortest = 0.4;
constexpr std::size_t kFrameBytes = std::size_t(VideoFrames::kSide) * VideoFrames::kSide * 4;
constexpr std::size_t kIsoMinimum = 200;

constexpr std::string_view kNoTrack = "MP4 has no video track: ";
constexpr std::string_view kUndecoded = "AVFoundation could not decode the MP4 frames";
constexpr std::string_view kUncompared = "MP4 frame comparison";
constexpr std::string_view kWebmDecodes = "this WebKit decodes the WebM it recorded";

// The fixture's card slides 60 units right in one second.
json::Object motion() {
  auto keyframe = [](std::string_view id, int time, int value) {
    return json::Object{{"id", id}, {"time", time}, {"value", value}, {"easing", "linear"}};
  };
  json::Object track{{"id", "t1"},
                     {"nodeId", "accept-rect"},
                     {"property", "x"},
                     {"visible", true},
                     {"keyframes", json::Array{keyframe("k1", 0, 120), keyframe("k2", 1, 180)}}};
  return json::Object{{"duration", 1}, {"fps", 24}, {"loop", false}, {"tracks", json::Array{std::move(track)}}};
}

// Opens the motion timeline when it is closed, picks the format in its export
// section and clicks "Export animation".
std::string exportScript(std::string_view format) {
  return "if(!document.querySelector('.motion-timeline'))await window.__studioCommand('motion');"
         "const section=await wait(()=>document.querySelector('.animation-export'),'motion export section');"
         "section.open=true;"
         "await wait(()=>[...document.querySelectorAll('[aria-label]')]"
         ".find(e=>e.getAttribute('aria-label')==='Animation export format'),'export format');"
         "pick('Animation export format'," +
         Studio::json(json::Value(format)) +
         ");await new Promise(z=>setTimeout(z,80));click('Export animation');return true;";
}

// Decodes the bytes as a WebM blob in a muted video element: its size and
// duration, or why not; then closes the motion timeline.
std::string webmScript(std::string_view bytes) {
  return "const raw=atob(" + Studio::json(json::Value(Base64::encode(bytes))) +
         ");const data=new Uint8Array(raw.length);for(let i=0;i<raw.length;i++)data[i]=raw.charCodeAt(i);"
         "const url=URL.createObjectURL(new Blob([data],{type:'video/webm'}));"
         "const v=document.createElement('video');v.muted=true;"
         "const r=await new Promise(done=>{const t=setTimeout(()=>done({error:'no metadata'}),6000);"
         "v.onloadedmetadata=()=>{clearTimeout(t);done({w:v.videoWidth,h:v.videoHeight,d:v.duration});};"
         "v.onerror=()=>{clearTimeout(t);done({error:(v.error&&v.error.message)||'decode failed'});};"
         "v.src=url;});"
         "v.removeAttribute('src');URL.revokeObjectURL(url);"
         "await window.__studioCommand('motion');return r;";
}

using namespace smokeflow;
using Saved = std::function<void(SelfTestRun&, const WindowPtr&, std::filesystem::path, std::string)>;

// Exports the animation in `format`, then hands on the file the page saved.
void exportAnimation(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                     std::string_view format, Saved then) {
  auto name = "Animated." + std::string(format);
  auto wait = resume(studio, window, [folder, name, then = std::move(then)](SelfTestRun& s, const WindowPtr& w) {
    s.saved(folder, name, kSaveSeconds, resumeWith<std::filesystem::path, std::string>(s, w, then));
  });
  studio.page(*window, exportScript(format), [wait = std::move(wait)](std::optional<json::Value>) { wait(); });
}

bool webmDecoded(const std::optional<json::Value>& reply) {
  if (!reply || !reply->is_object()) return false;
  const auto* width = json::member(reply->as_object(), "w");
  auto pixels = width ? json::integer(*width) : std::nullopt;
  return pixels && *pixels > 0;
}

void webm(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder, std::function<void()> done) {
  exportAnimation(studio, window, folder, "webm",
                  [done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::filesystem::path, std::string bytes) {
                    bool ebml = bytes.starts_with("\x1A\x45\xDF\xA3");
                    if (!s.check(ebml, "WebM animation export saves natively with an EBML header (" +
                                           std::to_string(bytes.size()) + " bytes)")) {
                      return;
                    }
                    s.page(*w, webmScript(bytes),
                           resumeWith<std::optional<json::Value>>(
                               s, w, [done](SelfTestRun& s2, const WindowPtr&, std::optional<json::Value> reply) {
                                 if (!s2.check(webmDecoded(reply), kWebmDecodes)) return;
                                 done();
                               }));
                  });
}

void mp4(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder, std::function<void()> done) {
  exportAnimation(studio, window, folder, "mp4",
                  [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w, std::filesystem::path file,
                                                   std::string bytes) {
                    bool iso = bytes.size() > kIsoMinimum && bytes.compare(4, 4, "ftyp") == 0;
                    if (!s.check(iso, "MP4 animation export saves natively with an ISO media header (" +
                                          std::to_string(bytes.size()) + " bytes)")) {
                      return;
                    }
                    s.acceptMp4(file, resume(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2) {
                                  webm(s2, w2, folder, done);
                                }));
                  });
}

// Byte positions of the two frames that differ by kChangedStep or more; none
// when either frame is not a whole comparison square.
std::optional<std::size_t> changedSamples(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != kFrameBytes || b.size() != kFrameBytes) return std::nullopt;
  std::size_t changed = 0;
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    if (std::abs(int(a[i]) - int(b[i])) >= kChangedStep) ++changed;
  }
  return changed;
}

void compareFrames(SelfTestRun& studio, const Result<VideoFrameSample>& decoded, const std::function<void()>& then) {
  if (!decoded) return studio.smokeFail(std::string(kNoTrack) + decoded.error().localizedDescription());
  if (!decoded->first || !decoded->second) return studio.smokeFail(kUndecoded);
  auto changed = changedSamples(*decoded->first, *decoded->second);
  if (!changed) return studio.smokeFail(kUncompared);
  std::string label = "AVFoundation decodes the MP4 and its frames show the layer moving (" +
                      std::to_string(*changed) + " changed samples)";
  if (!studio.check(*changed > kMovedSamples && decoded->duration > kShortest, label)) return;
  then();
}

}  // namespace

std::string SelfTestRun::animatedDocument() {
  return acceptanceDocument("accept-motion", "Animated", {}, json::Object{{"motion", motion()}});
}

void SelfTestRun::acceptVideo(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                         std::function<void()> done) {
  hooks_.smokeSaveDirectory = folder;
  loadDocument(*window, animatedDocument(),
               resume(*this, window, [folder, done = std::move(done)](SelfTestRun& s, const WindowPtr& w) {
                 auto next =
                     resume(s, w, [folder, done](SelfTestRun& s2, const WindowPtr& w2) { mp4(s2, w2, folder, done); });
                 s.page(*w, "await window.__studioCommand('select-all');return true;",
                        [next = std::move(next)](std::optional<json::Value>) { next(); });
               }));
}

void SelfTestRun::acceptMp4(const std::filesystem::path& file, std::function<void()> then) {
  VideoFrames* frames = app().services().videoFrames;
  BackgroundQueue* worker = app().services().background;
  if (!frames || !worker) return smokeFail("video decoding is not available");
  // Filled on the worker, read by the continuation on the main queue after it.
  auto decoded = std::make_shared<std::optional<Result<VideoFrameSample>>>();
  worker->run(
      [frames, file, decoded] {
        decoded->emplace(frames->decode(file, kFirstFrame, [](double duration) {
          return std::max(duration - kEndMargin, kEarliestSecond);
        }));
      },
      [weak = weak_from_this(), decoded, then = std::move(then)] {
        auto self = weak.lock();
        if (!self) return;
        assert(*decoded);
        compareFrames(*self, **decoded, then);
      });
}

}  // namespace zorla
