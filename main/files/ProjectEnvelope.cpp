#include "main/files/ProjectEnvelope.h"

#include <algorithm>

#include "projectmodel/Json.h"
#include "projectmodel/Utf8.h"

namespace zorla {

Result<ProjectEnvelope> ProjectEnvelope::check(std::string_view bytes) {
  if (bytes.size() > kMaxBytes || !utf8::isValid(bytes)) return invalid();
  auto parsed = json::parse(bytes);
  if (!parsed) return parsed.error();
  const auto* root = parsed->if_object();
  if (!root) return invalid();
  auto format = json::stringMember(*root, "format");
  if (!format || *format != kFormat) return invalid();
  const auto* version = json::member(*root, "version");
  if (!version || !(json::numberEquals(*version, 1) || json::numberEquals(*version, 2))) return invalid();
  auto id = json::stringMember(*root, "id");
  if (!id || id->empty() || id->size() > kMaxIdBytes) return invalid();
  return ProjectEnvelope{std::string(bytes), std::string(*id)};
}

Result<void> ProjectEnvelope::checkFig(std::string_view bytes) {
  constexpr std::string_view zip("PK\x03\x04", 4);
  constexpr std::string_view kiwi = "fig-kiwi";
  if (bytes.starts_with(zip) || bytes.starts_with(kiwi)) return {};
  return unsupportedFig();
}

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension;
}

}  // namespace

bool ProjectEnvelope::isFigFile(const std::filesystem::path& file) { return lowerExtension(file) == ".fig"; }

bool ProjectEnvelope::isProjectFile(const std::filesystem::path& file) { return lowerExtension(file) == ".ixa"; }

}  // namespace zorla
