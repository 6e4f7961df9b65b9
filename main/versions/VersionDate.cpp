#include "main/versions/VersionDate.h"

#include <langinfo.h>

#include <ctime>

namespace zorla::VersionDate {

namespace {

// Where the locale's own numeric date puts the day, month and year decides
// the order of the medium one.
const char* datePattern() {
  std::string_view numeric = ::nl_langinfo(D_FMT);
  for (std::size_t i = 0; i + 1 < numeric.size(); ++i) {
    if (numeric[i] != '%') continue;
    switch (numeric[i + 1]) {
      case 'd':
      case 'e':
        return "%e %b %Y";
      case 'Y':
      case 'y':
      case 'F':
        return "%Y %b %e";
      case 'm':
      case 'b':
      case 'B':
      case 'h':
      case 'D':
        return "%b %e, %Y";
      default:
        break;
    }
  }
  return "%b %e, %Y";
}

// strftime pads %e and %l with a space.
std::string squeezed(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    if (*p == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(*p);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

std::string title(const std::optional<std::chrono::system_clock::time_point>& when) {
  if (!when) return std::string(kUndated);
  std::time_t seconds = std::chrono::system_clock::to_time_t(*when);
  std::tm local{};
  if (!::localtime_r(&seconds, &local)) return std::string(kUndated);
  const char* am = ::nl_langinfo(AM_STR);
  std::string pattern = std::string(datePattern()) + ", " + ((am && *am) ? "%l:%M %p" : "%H:%M");
  char text[128];
  if (std::strftime(text, sizeof text, pattern.c_str(), &local) == 0) return std::string(kUndated);
  return squeezed(text);
}

}  // namespace zorla::VersionDate
