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
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/BoundedFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/render/ImageDecoder.h"

namespace zorla {

std::optional<json::Object> Studio::liveRecord(const std::filesystem::path& project) {
  // The application never writes a larger sidecar.
  const BoundedFile::Limit limit{LiveContextFile::limit, Error::own("The live context is not a regular file.", 1),
                                 Error::own(LiveContextFile::oversizeDomain, 1)};
  auto bytes = BoundedFile::read(LiveContextFile::url(project), limit);
  if (!bytes) return std::nullopt;
  auto parsed = json::parse(*bytes);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(parsed->as_object());
}

std::optional<std::pair<int, int>> Studio::decodedPng(const json::Value* value) {
  if (!value || !value->is_object()) return std::nullopt;
  const json::Object& record = value->get_object();
  auto data = json::stringMember(record, "data");
  if (!data) return std::nullopt;
  auto bytes = Base64::decode(*data);
  if (!bytes) return std::nullopt;
  std::span<const std::uint8_t> raw(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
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

void Studio::session(DocumentWindow& window, bool share) {
  WindowSession session = window.session();
  session.shareLive = share;
  // The session's change handling removes the sidecar when sharing ends.
  window.setSession(std::move(session));
  // The next publish asks the page for a whole snapshot.
  window.live().key.clear();
}

}  // namespace zorla
