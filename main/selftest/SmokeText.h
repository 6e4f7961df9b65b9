#pragma once
// Texts the self-test harness composes: the failure line and the quotation
// of a page script that failed.
#include <cstddef>
#include <string>
#include <string_view>

#include "projectmodel/Error.h"

namespace zorla::SmokeText {

inline constexpr std::string_view kFailurePrefix = "Native smoke failed: ";
// How much of a failed script the two page-script helpers quote.
inline constexpr std::size_t kSmokeJSQuote = 160;
inline constexpr std::size_t kJsQuote = 120;

// The first `count` user-perceived characters (extended grapheme clusters)
// of UTF-8 text: a flag or an accented letter is never cut in half. Bytes
// that are not UTF-8 count one each.
std::string graphemePrefix(std::string_view text, std::size_t count);

// The line written to standard error: prefix, message, line feed, cut at
// the first NUL as a C string would be.
std::string failureLine(std::string_view message);

// The page's exception message (or the error's description), " in ", and
// the beginning of the script.
std::string scriptFailure(const Error& error, std::string_view script, std::size_t quoted);

}  // namespace zorla::SmokeText
