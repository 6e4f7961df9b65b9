#pragma once
// The check every project text passes before it reaches a page or is written
// from one: four root keys of the JSON object ("format", "version", "id"),
// nothing more. The full format is the project reader's. Also the signature
// check of ".fig" design files, which open read-only as imports.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "projectmodel/Error.h"
#include "projectmodel/IxaError.h"
#include "projectmodel/Result.h"

namespace zorla {

struct ProjectEnvelope {
  static constexpr std::size_t kMaxBytes = 49'999'999;
  static constexpr std::size_t kMaxIdBytes = 512;
  static constexpr std::string_view kFormat = "tessaron-ui";
  static constexpr const char* kInvalidDomain = IxaError::envelopeDomain;
  static constexpr const char* kUnsupportedFigDomain = "Choose a supported .fig Design file.";

  // The whole text, unchanged, and its "id".
  std::string raw;
  std::string id;

  static Error invalid() { return Error::own(kInvalidDomain, 2); }
  static Error unsupportedFig() { return Error::own(kUnsupportedFigDomain, 1); }

  // Fails with invalid(), or with the JSON reader's own error for bytes that
  // are UTF-8 but not JSON.
  static Result<ProjectEnvelope> check(std::string_view bytes);
  // A ZIP local file header or "fig-kiwi" at the start; else unsupportedFig().
  static Result<void> checkFig(std::string_view bytes);
  // The file's extension is "fig" in any letter case.
  static bool isFigFile(const std::filesystem::path& file);
  // The file's extension is "ixa" in any letter case.
  static bool isProjectFile(const std::filesystem::path& file);

  bool operator==(const ProjectEnvelope&) const = default;
};

}  // namespace zorla
