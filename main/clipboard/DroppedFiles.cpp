/*
 * Turns a list of paths into one entry each, in the given order, so a file that fails leaves an
 * error in its own entry and does not stop the others. A running total of the bytes read narrows
 * the limit for the next file. typeOf then names the content, and types the page cannot draw go
 * through NodePasteboard::raster.
 */
#include "main/clipboard/DroppedFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "main/clipboard/NodePasteboard.h"
#include "projectmodel/Base64.h"
#include "projectmodel/BoundedFile.h"
#include "projectmodel/Utf8.h"
#include "projectmodel/render/ImageProbe.h"

namespace zorla::DroppedFiles {

namespace {

Error tooLarge() { return Error::own("The file is too large to import.", 1); }
Error notAFile() { return Error::own("Only files can be imported.", 2); }
Error tooMany() { return Error::own("Too many files were dropped at once.", 3); }
Error unreadable() { return Error::own("The image could not be read.", 4); }

constexpr std::string_view kPngUrl = "data:image/png;base64,";

// Types the page cannot draw, handed over as PNG.
bool converted(std::string_view type) { return type == "image/tiff" || type == "image/heic"; }

std::string lowerExtension(const std::filesystem::path& file) {
  std::string ext = file.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  // std::tolower is undefined for negative values other than EOF, so the characters pass through
  // unsigned char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

std::string typeOf(const std::filesystem::path& file, std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Content wins over the name: a PNG called notes.txt is image/png. The extension decides only
  // when no image format is recognised, and svg, txt and md count only for valid UTF-8.
  if (auto format = ImageProbe::format(std::span<const std::uint8_t>(data, bytes.size()))) {
    return std::string(ImageProbe::mimeType(*format));
  }
  const auto ext = lowerExtension(file);
  if (ext == "svg" && utf8::isValid(bytes)) return "image/svg+xml";
  if (ext == "ixa") return "application/vnd.zorla.project+json";
  if (ext == "pdf") return "application/pdf";
  if ((ext == "txt" || ext == "md") && utf8::isValid(bytes)) return "text/plain";
  return "application/octet-stream";
}

}  // namespace

json::Object payload(const std::vector<std::filesystem::path>& files, double x, double y) {
  json::Array entries;
  std::size_t total = 0;
  for (const auto& file : files) {
    json::Object entry{{"name", file.filename().string()}};
    std::optional<Error> failure;
    // Failed files take an entry too, so from the 21st path on each one gets this error without
    // being read.
    if (entries.size() >= kMaxFiles) failure = tooMany();
    if (!failure) {
      // What is left of the total bounds this file too.
      const std::size_t room = std::min(kMaxFileBytes, kMaxTotalBytes - total);
      // After four files of 14,000,000 bytes, room is 60,000,000 - 56,000,000 = 4,000,000, less
      // than the 15,000,000 a single file may have.
      auto bytes = BoundedFile::read(file, BoundedFile::Limit{room, notAFile(), tooLarge()});
      if (bytes) {
        // The source bytes count, even when the conversion to PNG then fails.
        total += bytes->size();
        auto type = typeOf(file, *bytes);
        if (converted(type)) {
          auto png = NodePasteboard::raster(*bytes, type);
          if (png && png->starts_with(kPngUrl)) {
            entry["type"] = "image/png";
            entry["data"] = png->substr(kPngUrl.size());
          } else {
            failure = unreadable();
          }
        } else {
          entry["type"] = std::move(type);
          entry["data"] = Base64::encode(*bytes);
        }
      } else if (bytes.error() == notAFile() && std::filesystem::is_regular_file(file)) {
        // A regular file refused for its size.
        failure = tooLarge();
      } else {
        failure = bytes.error();
      }
    }
    if (failure) {
      entry["error"] = failure->domain == Error::posixDomain ? failure->localizedDescription() : failure->domain;
    }
    entries.emplace_back(std::move(entry));
  }
  return json::Object{{"files", std::move(entries)}, {"x", x}, {"y", y}};
}

}  // namespace zorla::DroppedFiles
