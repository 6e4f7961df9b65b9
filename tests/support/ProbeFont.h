#pragma once
// Probe fonts for the font tests: an installed font renamed with the same
// code the integration run uses.
#include <filesystem>

#include "main/selftest/integration/ProbeFont.h"
#include "tests/support/TempFolder.h"

namespace zorla::testing {

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// DejaVu Sans renamed "Qorvin Sans" where it counts for fontconfig (or
// another DejaVu font, such as DejaVuSansMono.ttf as "Qorvin Sans Mono").
inline std::filesystem::path writeProbeFont(const std::filesystem::path& file,
                                            const char* source = "DejaVuSans.ttf") {
  return writeFile(file, ProbeFont::renamed(readFile(std::filesystem::path(kDejaVuFolder) / source), "DejaVu", "Qorvin"));
}

}  // namespace zorla::testing
