#pragma once
// A font of a family nobody has installed: an installed font whose family
// name, where it is stored as UTF-16 big-endian, is replaced by another of
// the same length. Tables are not rewritten, so names in other encodings
// keep the old family.
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/TempFolder.h"

namespace zorla::testing {

inline std::string utf16be(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out.push_back('\0');
    out.push_back(c);
  }
  return out;
}

inline std::string renamedFont(std::string bytes, std::string_view from, std::string_view to) {
  const std::string needle = utf16be(from), replacement = utf16be(to);
  for (auto at = bytes.find(needle); at != std::string::npos; at = bytes.find(needle, at + needle.size())) {
    bytes.replace(at, needle.size(), replacement);
  }
  return bytes;
}

inline constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// DejaVu Sans renamed "Qorvin Sans" where it counts for fontconfig.
inline std::filesystem::path writeProbeFont(const std::filesystem::path& file) {
  return writeFile(file, renamedFont(readFile(std::filesystem::path(kDejaVuFolder) / "DejaVuSans.ttf"), "DejaVu", "Qorvin"));
}

}  // namespace zorla::testing
