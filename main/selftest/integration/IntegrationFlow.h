#pragma once
// The integration steps' shared scripts and readings; their continuations
// chain as every run's do (SmokeFlow.h).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "main/selftest/SmokeFlow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla::integration {

using namespace zorla::smokeflow;

// Page scripts several steps run.
inline constexpr const char* kUndoScript = "await window.__studioCommand('undo');return true;";
inline constexpr const char* kAddPageScript = "await window.__studioCommand('page');return true;";

// A file's bytes; none when it cannot be read, which compares unequal to any.
inline std::optional<std::string> fileBytes(const std::filesystem::path& file) {
  auto read = ProjectFileSafety::readBounded(file);
  return read ? std::optional<std::string>(std::move(*read)) : std::nullopt;
}

// What the page last reported.
inline bool reportedDirty(const DocumentWindow& w) { return w.state() && w.state()->dirty; }
inline bool reportedClean(const DocumentWindow& w) { return w.state() && !w.state()->dirty; }
inline bool reportedName(const DocumentWindow& w, std::string_view name) {
  return w.state() && w.state()->name == name;
}

}  // namespace zorla::integration
