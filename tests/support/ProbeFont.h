#pragma once
// Probe fonts for the font tests: an installed font renamed with the same
// code the integration run uses.
#include <filesystem>

#include "main/selftest/integration/ProbeFont.h"
#include "tests/support/TempFolder.h"

namespace zorla::testing {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// DejaVu Sans renamed "Qorvin Sans" where it counts for fontconfig.
inline std::filesystem::path writeProbeFont(const std::filesystem::path& file) {
  return writeFile(file, ProbeFont::renamed(readFile(std::filesystem::path(kDejaVuFolder) / "DejaVuSans.ttf"),
                                            "DejaVu", "Qorvin"));
}

}  // namespace zorla::testing
