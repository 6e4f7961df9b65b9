#pragma once
// The two internet date-time forms (RFC 3339): 2024-05-01T10:20:30Z and
// 2024-05-01T10:20:30.125+02:00. A date alone, a time without a zone or any
// other shortened form is not a date-time.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace zorla::iso8601 {

using Time = std::chrono::sys_time<std::chrono::milliseconds>;

// Fractions finer than a millisecond are cut, not rounded.
std::optional<Time> parse(std::string_view text);

// UTC with a "Z", with milliseconds when `fractional` ("2024-05-01T10:20:30.125Z").
std::string format(Time time, bool fractional = true);

}  // namespace zorla::iso8601
