#pragma once
// How versions are named in menus and lists: the moment the file held them,
// as a medium date and a short time in the order and clock of the current
// time locale ("Dec 16, 2026, 1:25 PM" in English), or "Earlier version".
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorla::VersionDate {

inline constexpr std::string_view kUndated = "Earlier version";

std::string title(const std::optional<std::chrono::system_clock::time_point>& when);

}  // namespace zorla::VersionDate
