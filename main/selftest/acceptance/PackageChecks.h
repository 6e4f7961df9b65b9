#pragma once
// The package group's rules that need no window: where an archive unpacks,
// how an entry list is quoted in a failure, which template control the group
// presses, and how many colours a picture of the site preview holds.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/WebImage.h"
#include "projectmodel/Json.h"

namespace zorla::PackageChecks {

// "Player-prototype.zip" unpacks into "Player-prototype.unzipped" beside it.
std::filesystem::path extractionFolder(const std::filesystem::path& archive);

// The entry names, each in double quotes, separated by a comma and a blank,
// inside square brackets: ["index.html", "player.js"].
std::string entryList(const std::vector<std::string>& names);

// The first name, in order, that ends with `suffix` (case counts).
std::optional<std::string> firstEndingWith(const std::vector<std::string>& names, std::string_view suffix);

// The first of the control names the page listed (" | " between them) whose
// lower-case form begins with "use", "create" or "open"; none for a reply
// that is not a string or holds no such name.
std::optional<std::string> templateChoice(const std::optional<json::Value>& reply);

// Distinct colours, to 5 bits a channel, of every fourth pixel of the area
// (x, y, width, height) of `image`, clipped to the picture; fully
// transparent pixels have no colour and are skipped.
int distinctColors(const WebImage& image, int x, int y, int width, int height);

}  // namespace zorla::PackageChecks
