/*
 * Takes two still frames from a video file by building a short-lived GStreamer pipeline, pausing
 * it and seeking twice. The decoder's video pad appears only while the pipeline starts, so
 * linkVideo() joins it to the fixed chain of converter, scaler, filter and sink at that point.
 * Once paused, decode() reads the duration, takes the first frame, and lets the caller choose the
 * second time from that duration. It runs synchronously and blocks its caller, and Pipeline tears
 * everything down on each way out.
 */
#include "platform/video/GstVideoFrames.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <string>
#include <system_error>
#include <utility>

namespace zorla {

namespace {

// In nanoseconds: 10 seconds become 10,000,000,000. The limit holds for one wait, and decode() can
// make three: one for the paused state and one for each frame.
constexpr GstClockTime kPatience = GstVideoFrames::kPatienceSeconds * GST_SECOND;

// Our codes for failures that carry no GStreamer error of their own.
enum Failure { kMissingElement = 1, kNotReady = 2, kUnlinked = 3 };

// Stopped before it is released, so its streaming threads are gone first.
class Pipeline {
 public:
  // A new pipeline has a floating reference; sinking it makes this object the owner that the
  // destructor's unref answers to.
  Pipeline() : element_(gst_pipeline_new(nullptr)) { gst_object_ref_sink(element_); }
  ~Pipeline() {
    gst_element_set_state(element_, GST_STATE_NULL);
    gst_object_unref(element_);
  }
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;
  GstElement* get() const { return element_; }

 private:
  GstElement* element_;
};

// The error must not be null, since its message is read at once.
Error fromGError(const GError* error) { return Error::own(error->message, error->code); }

// The decoder's first video pad feeds the converter; other streams stay unlinked.
void linkVideo(GstElement*, GstPad* pad, gpointer data) noexcept {
  auto* convert = static_cast<GstElement*>(data);
  // Runs on a streaming thread. A new pad may not have settled its format yet, so what it could
  // carry is asked for instead.
  g_autoptr(GstCaps) caps = gst_pad_get_current_caps(pad);
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  if (!caps || gst_caps_is_empty(caps)) return;
  if (!g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), "video/")) return;
  g_autoptr(GstPad) sink = gst_element_get_static_pad(convert, "sink");
  // A second video pad finds the sink already linked and is left alone.
  if (sink && !gst_pad_is_linked(sink)) gst_pad_link(pad, sink);
}

// The pipeline's first error, else `otherwise`.
Error busError(GstElement* pipeline, Error otherwise) {
  g_autoptr(GstBus) bus = gst_element_get_bus(pipeline);
  // Does not wait, and drops messages of other kinds that stand before the error.
  g_autoptr(GstMessage) message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
  if (!message) return otherwise;
  g_autoptr(GError) error = nullptr;
  gst_message_parse_error(message, &error, nullptr);
  return error ? fromGError(error) : otherwise;
}

// The frame at `seconds`, exactly; none past the end or when it never arrives.
std::optional<std::vector<std::uint8_t>> frameAt(GstElement* pipeline, GstAppSink* sink, double seconds) {
  if (seconds < 0) return std::nullopt;
  // Flushing discards the frame held so far, so the next preroll belongs to this seek; the
  // accurate flag decodes to the time asked for and does not settle for a nearby key frame. A time
  // of 1.5 becomes 1,500,000,000 nanoseconds.
  auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!gst_element_seek_simple(pipeline, GST_FORMAT_TIME, flags, gint64(seconds * double(GST_SECOND)))) {
    return std::nullopt;
  }
  // Gives null at the end of the stream or when the wait runs out, and both count as no frame.
  g_autoptr(GstSample) sample = gst_app_sink_try_pull_preroll(sink, kPatience);
  GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
  GstMapInfo map;
  if (!buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ)) return std::nullopt;
  // Copied while mapped, because the memory belongs to the buffer. At 64 by 64 with four bytes a
  // pixel that is 16384 bytes.
  std::vector<std::uint8_t> bytes(map.data, map.data + map.size);
  gst_buffer_unmap(buffer, &map);
  return bytes;
}

// Null when the factory is not installed.
GstElement* element(const char* factory) { return gst_element_factory_make(factory, nullptr); }

}  // namespace

Result<VideoFrameSample> GstVideoFrames::decode(const std::filesystem::path& file, double first,
                                                const std::function<double(double duration)>& second) {
  g_autoptr(GError) initError = nullptr;
  if (!gst_init_check(nullptr, nullptr, &initError)) return fromGError(initError);
  g_autoptr(GError) uriError = nullptr;
  std::error_code ec;
  // A file URI needs an absolute path; g_filename_to_uri refuses a relative one.
  auto absolute = std::filesystem::absolute(file, ec);
  if (ec) return Error::posix(ec.value());
  g_autofree char* uri = g_filename_to_uri(absolute.c_str(), nullptr, &uriError);
  if (!uri) return fromGError(uriError);

  Pipeline pipeline;
  GstElement* source = element("uridecodebin");
  GstElement* convert = element("videoconvert");
  GstElement* scale = element("videoscale");
  GstElement* filter = element("capsfilter");
  GstElement* sink = element("appsink");
  GstElement* all[] = {source, convert, scale, filter, sink};
  bool complete = true;
  // Goes on after a missing element, so those that were made still belong to the pipeline and are
  // freed with it on the early return.
  for (auto* e : all) {
    if (!e) {
      complete = false;
    } else {
      gst_bin_add(GST_BIN(pipeline.get()), e);
    }
  }
  if (!complete) return Error::own("A GStreamer element for video decoding is missing", kMissingElement);

  g_object_set(source, "uri", uri, nullptr);
  // Scaled to the whole square, as a bitmap drawn into its full rectangle would be.
  g_object_set(scale, "add-borders", FALSE, nullptr);
  g_autoptr(GstCaps) caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "RGBA", "width", G_TYPE_INT,
                                                kSide, "height", G_TYPE_INT, kSide, nullptr);
  g_object_set(filter, "caps", caps, nullptr);
  g_object_set(sink, "enable-last-sample", FALSE, nullptr);
  if (!gst_element_link_many(convert, scale, filter, sink, nullptr)) {
    return Error::own("The GStreamer video elements cannot be linked", kUnlinked);
  }
  // Connected before the pipeline is paused, since pausing is what makes the decoder look at the
  // file and add its pads.
  g_signal_connect(source, "pad-added", G_CALLBACK(&linkVideo), convert);

  // Paused, the sink holds one frame and the decoder knows the stream.
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  // Waits for the state change to end; an ASYNC answer here means that the time ran out.
  switch (gst_element_get_state(pipeline.get(), nullptr, nullptr, kPatience)) {
    case GST_STATE_CHANGE_FAILURE:
      return busError(pipeline.get(), Error::own("The file has no video stream GStreamer can read", kUnlinked));
    case GST_STATE_CHANGE_ASYNC:
      return Error::own("The video was not ready within " + std::to_string(kPatienceSeconds) + " seconds",
                        kNotReady);
    default:
      break;
  }

  VideoFrameSample out;
  gint64 nanoseconds = 0;
  // When the length is unknown, out.duration keeps its initial value, and that is what second()
  // receives.
  if (gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &nanoseconds) && nanoseconds > 0) {
    out.duration = double(nanoseconds) / double(GST_SECOND);
  }
  auto* appSink = GST_APP_SINK(sink);
  // The frames are taken one after the other because both seeks move the same pipeline and sink.
  out.first = frameAt(pipeline.get(), appSink, first);
  out.second = frameAt(pipeline.get(), appSink, second(out.duration));
  return out;
}

}  // namespace zorla
