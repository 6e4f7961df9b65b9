#pragma once
// Where the editor bundle is at run time, and what counts as its origin.
#include <filesystem>
#include <optional>
#include <string_view>

namespace zorla::EditorLocation {

inline constexpr std::string_view kStartPage = "http://127.0.0.1:51981/index.html";

// The first of: `overrideDir` (the ZORLA_EDITOR_DIR variable) when set and
// not empty; <exeDir>/../share/zorla/editor when it is a folder; `sourceDir`.
std::filesystem::path resolve(std::optional<std::string_view> overrideDir, const std::filesystem::path& exeDir,
                              const std::filesystem::path& sourceDir);

// The address is on http://127.0.0.1:51981, exactly: scheme, host and port
// compared as they are, no user part.
bool isEditorOrigin(std::string_view uri);

}  // namespace zorla::EditorLocation
