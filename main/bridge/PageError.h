#pragma once
// The error a page script call fails with. Its detail is the page's own
// exception message (or the web view's reason), which self-tests quote.
#include <string>

#include "projectmodel/Error.h"

namespace zorla {

inline constexpr const char* kPageScriptDomain = "WKErrorDomain";

inline Error pageScriptError(std::string message) { return Error{kPageScriptDomain, 4, std::move(message)}; }

// The page's exception message when `error` came from a page call, else the
// error's localized description.
inline std::string pageErrorMessage(const Error& error) {
  if (error.domain == kPageScriptDomain && !error.detail.empty()) return error.detail;
  return error.localizedDescription();
}

}  // namespace zorla
