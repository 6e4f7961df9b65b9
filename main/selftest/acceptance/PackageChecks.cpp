/*
 * Small helpers for the package steps of the acceptance run, working on their arguments alone and
 * keeping no state of their own, so they can be called in any order. Unusable input gives an
 * ordinary value, not an error: an empty optional where no name fits, 0 colours for a picture with
 * too few pixels. extractionFolder only computes a path; SelfTestRun::unzipped creates and fills
 * the folder.
 */
#include "main/selftest/acceptance/PackageChecks.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"

namespace zorla::PackageChecks {

std::filesystem::path extractionFolder(const std::filesystem::path& archive) {
  auto folder = archive;
  folder.replace_extension("unzipped");
  return folder;
}

std::string entryList(const std::vector<std::string>& names) {
  std::string out = "[";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    // Quoted as a JSON string, so a quote inside a name cannot end it.
    out += Studio::json(json::Value(names[i]));
  }
  return out + "]";
}

std::optional<std::string> firstEndingWith(const std::vector<std::string>& names, std::string_view suffix) {
  auto found = std::find_if(names.begin(), names.end(), [suffix](const std::string& n) { return n.ends_with(suffix); });
  if (found == names.end()) return std::nullopt;
  return *found;
}

namespace {

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> templateChoice(const std::optional<json::Value>& reply) {
  if (!reply || !reply->is_string()) return std::nullopt;
  std::string_view rest = reply->get_string();
  while (true) {
    auto bar = rest.find('|');
    // Without a further bar, find gives npos and substr takes all the rest, so the last name is
    // tested too before the loop gives up.
    auto piece = trimmed(rest.substr(0, bar));
    std::string lower(piece);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.starts_with("use") || lower.starts_with("create") || lower.starts_with("open")) {
      // Only the copy was lowered: "Close | Use template" gives "Use template", in the page's own
      // case.
      return std::string(piece);
    }
    if (bar == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(bar + 1);
  }
}

int distinctColors(const WebImage& image, int x, int y, int width, int height) {
  int left = std::max(0, x), top = std::max(0, y);
  int right = std::min(image.width, x + width), bottom = std::min(image.height, y + height);
  // The index below relies on a full buffer, so a shorter one ends here.
  if (image.pixels.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) return 0;
  std::set<int> keys;
  for (int row = top; row < bottom; row += 4) {
    for (int column = left; column < right; column += 4) {
      auto pixel = image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(column)];
      int alpha = static_cast<int>(pixel >> 24);
      if (alpha == 0) continue;
      // Stored premultiplied: the colour is the channel over its alpha.
      auto channel = [alpha](std::uint32_t value) {
        double c = std::min(1.0, static_cast<double>(value & 0xffu) / alpha);
        return static_cast<int>(c * 31);
      };
      // Each channel is 0 to 31, so no two colours share a key. For 0x80400000, alpha is 128 and
      // red 64: 0.5 * 31 is cut to 15, and the key is 15 * 1024 = 15360.
      keys.insert(channel(pixel >> 16) * 1024 + channel(pixel >> 8) * 32 + channel(pixel));
    }
  }
  return static_cast<int>(keys.size());
}

}  // namespace zorla::PackageChecks
