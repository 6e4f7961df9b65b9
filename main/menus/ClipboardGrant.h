#pragma once
// The one-shot permission for one clipboard operation of a window's page.
#include <chrono>
#include <string>
#include <string_view>

namespace zorla {

struct ClipboardGrant {
  static constexpr std::chrono::seconds kLifetime{2};
  static constexpr std::string_view kRead = "clipboardRead";
  static constexpr std::string_view kWrite = "clipboardWrite";

  std::string token;
  std::string kind;  // kRead or kWrite
  std::chrono::nanoseconds expires{0};  // system uptime

  // Still usable at uptime `now` (the expiry instant itself counts).
  bool matches(std::string_view requestToken, std::string_view requestKind, std::chrono::nanoseconds now) const {
    return requestToken == token && requestKind == kind && expires >= now;
  }
};

}  // namespace zorla
