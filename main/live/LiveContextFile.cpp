/*
 * Turns a page's answer and a window's pixels into the JSON record of a project's sidecar file,
 * and writes or removes that file. The answer is checked field by field and copied into a fresh
 * record; the screenshot is scaled and encoded separately, for the caller to add before it
 * serializes and writes the record. No state is kept between calls, and a failed check or step
 * yields an empty result or an error, not a partial record.
 */
#include "main/live/LiveContextFile.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "projectmodel/AtomicFile.h"
#include "projectmodel/Base64.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla::LiveContextFile {

namespace {

// The text limits count bytes, not characters; kSelectionLimit counts entries.
constexpr std::size_t kKeyLimit = 3'000'000;
constexpr std::size_t kNameLimit = 4'096;
constexpr std::size_t kIdLimit = 512;
constexpr std::size_t kSelectionLimit = 5'000;
constexpr std::int64_t kArtworkSide = 16'384;
// The Base64 length of an imageLimit-byte PNG.
constexpr std::size_t kArtworkDataLimit = 14'666'668;
// Base64 text of at least the eight-byte PNG signature.
constexpr std::size_t kSignaturePrefix = 16;
// The hex escape stops at P, which is no hex digit, so this is four bytes: 0x89, P, N and G.
constexpr std::string_view kPngSignature = "\x89PNG";

// The result is a view into the object's own string, so it must not outlive the object or a change
// to that member.
std::optional<std::string_view> text(const json::Object& o, std::string_view key, std::size_t maxBytes) {
  const json::Value* v = json::member(o, key);
  if (!v || !v->is_string() || v->get_string().size() > maxBytes) return std::nullopt;
  return std::string_view(v->get_string().data(), v->get_string().size());
}

std::optional<std::int64_t> side(const json::Object& o, std::string_view key) {
  const json::Value* v = json::member(o, key);
  auto n = v ? json::integer(*v) : std::nullopt;
  if (!n || *n < 1 || *n > kArtworkSide) return std::nullopt;
  return n;
}

std::optional<json::Object> artwork(const json::Object& a) {
  auto data = text(a, "data", kArtworkDataLimit);
  if (!data) return std::nullopt;
  auto width = side(a, "width");
  if (!width) return std::nullopt;
  auto height = side(a, "height");
  if (!height) return std::nullopt;
  auto scope = text(a, "scope", 16);
  if (!scope || (*scope != "selection" && *scope != "page")) return std::nullopt;
  // Only the start is decoded: enough to see a PNG signature, never the image.
  auto head = Base64::decode(data->substr(0, kSignaturePrefix));
  // Sixteen characters are four whole Base64 groups, so the cut splits none and yields at most
  // twelve bytes, of which the first four are compared.
  if (!head || !head->starts_with(kPngSignature)) return std::nullopt;
  return json::Object{{"mime", "image/png"}, {"width", *width}, {"height", *height}, {"scope", *scope},
                      {"data", *data}};
}

// Cairo calls this for each chunk of the PNG, with the string given by png() as the closure. The
// error status makes the whole encoding fail, so a cut-off image is never returned.
cairo_status_t appendBounded(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::string*>(closure);
  // Stop as soon as the PNG cannot fit: no point encoding the rest.
  if (out->size() + length > imageLimit) return CAIRO_STATUS_WRITE_ERROR;
  out->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::filesystem::path url(const std::filesystem::path& project) {
  // The suffix goes after the full name, extension included, so two projects that differ only in
  // extension get separate sidecars.
  return std::filesystem::path(project.native() + std::string(suffix));
}

Result<void> write(std::string_view content, const std::filesystem::path& to) {
  if (content.size() > limit) return Error::own(oversizeDomain, 1);
  AtomicFile::Options options;
  // Only the owner may read or write the file, since the record can hold unsaved work.
  options.mode = 0600;
  options.durable = false;
  return AtomicFile::write(content, to, options);
}

// The result is ignored, so removing a sidecar that does not exist does no harm.
void remove(const std::filesystem::path& project) { (void)::unlink(url(project).c_str()); }

std::optional<json::Object> png(const WebImage& image) {
  const std::int64_t W = image.width;
  const std::int64_t H = image.height;
  // The last test keeps the row stride, image.width * 4, within an int when the source surface is
  // made.
  if (W <= 0 || H <= 0 || W > INT32_MAX / 4) return std::nullopt;
  // Cairo gets a bare pointer and trusts the given size, so a shorter buffer would be read past
  // its end.
  if (image.pixels.size() != static_cast<std::size_t>(W) * static_cast<std::size_t>(H)) return std::nullopt;
  // A narrow image is never enlarged. The height follows the ratio, rounded down but at least 1:
  // if screenshotWidth were 1000, 2000 by 1500 would become 1000 by 750, and 2000 by 1 would give
  // 0 rows, raised to 1.
  const int w = static_cast<int>(std::min<std::int64_t>(W, screenshotWidth));
  const int h = static_cast<int>(std::max<std::int64_t>(1, w * H / W));

  // Cairo only reads the source; it wants a non-const pointer all the same.
  CairoSurface source(cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(image.pixels.data())), CAIRO_FORMAT_ARGB32,
      image.width, image.height, image.width * 4));
  CairoSurface target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h));
  // Cairo reports a failed creation through the surface's status, not through a null pointer.
  if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_status(target.get()) != CAIRO_STATUS_SUCCESS) {
    return std::nullopt;
  }
  {
    CairoContext cr(cairo_create(target.get()));
    // The scale must be set before the source, because Cairo fixes a source's position and size by
    // the transformation in force when it is set.
    cairo_scale(cr.get(), static_cast<double>(w) / static_cast<double>(W), static_cast<double>(h) / static_cast<double>(H));
    cairo_set_source_surface(cr.get(), source.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BEST);
    // Without it the filter blends the border with transparency outside.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
    // A Cairo context keeps its first error, so this one test covers all the drawing calls above.
    if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  }
  cairo_surface_flush(target.get());

  std::string bytes;
  if (cairo_surface_write_to_png_stream(target.get(), &appendBounded, &bytes) != CAIRO_STATUS_SUCCESS) {
    return std::nullopt;
  }
  return json::Object{{"mime", "image/png"}, {"width", w}, {"height", h}, {"data", Base64::encode(bytes)}};
}

std::optional<Snapshot> snapshot(const json::Object& answer, std::string_view documentId) {
  if (answer.empty()) return std::nullopt;
  auto key = text(answer, "key", kKeyLimit);
  if (!key) return std::nullopt;
  // No length cap is needed here, as the id must equal the expected one.
  auto id = text(answer, "documentId", SIZE_MAX);
  if (!id || *id != documentId) return std::nullopt;
  auto documentName = text(answer, "documentName", kNameLimit);
  if (!documentName) return std::nullopt;
  auto pageId = text(answer, "pageId", kIdLimit);
  if (!pageId || pageId->empty()) return std::nullopt;
  auto pageName = text(answer, "pageName", kNameLimit);
  if (!pageName) return std::nullopt;

  const json::Array* selection = json::arrayMember(answer, "selection");
  if (!selection || selection->size() > kSelectionLimit) return std::nullopt;
  // One empty, over-long or non-string entry refuses the whole answer; an empty selection is
  // accepted.
  for (const auto& entry : *selection) {
    if (!entry.is_string() || entry.get_string().empty() || entry.get_string().size() > kIdLimit) return std::nullopt;
  }
  auto dirty = json::boolMember(answer, "dirty");
  // This tests whether the member was found, not its value: a false "dirty" passes.
  if (!dirty) return std::nullopt;

  const json::Object* viewport = json::objectMember(answer, "viewport");
  if (!viewport) return std::nullopt;
  auto zoom = json::numberMember(*viewport, "zoom");
  auto panX = json::numberMember(*viewport, "panX");
  auto panY = json::numberMember(*viewport, "panY");
  if (!zoom || !panX || !panY) return std::nullopt;
  if (!std::isfinite(*zoom) || !std::isfinite(*panX) || !std::isfinite(*panY)) return std::nullopt;

  // Only checked members are copied, so anything else in the answer is dropped. The at() calls
  // cannot fail, because the three viewport numbers were found above. publishLive and its worker
  // later add the revision, the time and the screenshot.
  json::Object record{{"format", format},
                      {"version", 1},
                      {"pid", static_cast<std::int64_t>(::getpid())},
                      {"documentId", documentId},
                      {"documentName", *documentName},
                      {"pageId", *pageId},
                      {"pageName", *pageName},
                      {"selection", *selection},
                      {"dirty", *dirty},
                      {"viewport", json::Object{{"zoom", viewport->at("zoom")},
                                                {"panX", viewport->at("panX")},
                                                {"panY", viewport->at("panY")}}},
                      {"artwork", nullptr}};
  // Without an artwork object the null set above stays, and the snapshot is still valid.
  if (const json::Object* art = json::objectMember(answer, "artwork")) {
    auto checked = artwork(*art);
    // A faulty artwork spoils the whole snapshot, not only itself.
    if (!checked) return std::nullopt;
    record["artwork"] = std::move(*checked);
  }
  return Snapshot{std::string(*key), std::move(record)};
}

}  // namespace zorla::LiveContextFile
