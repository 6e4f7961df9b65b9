#pragma once
// The error value every operation returns instead of throwing. An own error's
// domain is the whole user-facing sentence; POSIX errors carry errno and its
// text; JSON reader errors carry the reader's message.
#include <string>

namespace zorla {

struct Error {
  std::string domain;
  int code = 0;
  // Extra text shown for POSIX and JSON errors (strerror, reader message).
  std::string detail;

  static constexpr const char* posixDomain = "NSPOSIXErrorDomain";
  static constexpr const char* jsonDomain = "NSCocoaErrorDomain";

  static Error own(std::string sentence, int code) { return Error{std::move(sentence), code, {}}; }
  static Error posix(int err);
  static Error json(std::string message);

  bool isPosix(int err) const { return domain == posixDomain && code == err; }
  bool operator==(const Error& other) const { return domain == other.domain && code == other.code; }

  // What alerts show and bridge replies carry.
  std::string localizedDescription() const;
};

}  // namespace zorla
