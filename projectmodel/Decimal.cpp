/*
 * Checks the text against a decimal grammar by hand, then gives the part after the sign to
 * from_chars, which does not depend on the locale. The scan comes first because from_chars would
 * accept forms such as "inf", and because it notes where mantissa and exponent lie. Those
 * positions matter when from_chars reports a range error: they tell a value too small, which
 * becomes zero, from one too large, which is refused.
 */
#include "projectmodel/Decimal.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace zorla::decimal {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Where from_chars reports a range error we need to know which way it went:
// the decimal order of magnitude of the first non-zero digit, with the
// exponent added (saturated, since an exponent may have thousands of digits).
bool underflows(std::string_view mantissa, std::string_view exponent) {
  std::int64_t order = 0;
  bool seenPoint = false;
  bool found = false;
  std::int64_t integerDigits = 0;
  std::int64_t zerosAfterPoint = 0;
  for (char c : mantissa) {
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (!seenPoint) {
      // Leading zeros are not counted, so "0012" has two integer digits.
      if (c != '0' || integerDigits > 0) ++integerDigits;
      if (c != '0') found = true;
    } else if (!found) {
      if (c != '0') {
        found = true;
        break;
      }
      ++zerosAfterPoint;
    }
  }
  // The power of ten of the first non-zero digit: "123.4" gives 2, and "0.005", with two zeros
  // after the point, gives -3.
  order = integerDigits > 0 ? integerDigits - 1 : -(zerosAfterPoint + 1);
  std::int64_t exp = 0;
  bool negative = false;
  std::size_t i = 0;
  if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-')) negative = exponent[i++] == '-';
  for (; i < exponent.size(); ++i) {
    exp = exp * 10 + (exponent[i] - '0');
    if (exp > 1'000'000) break;
  }
  // Range errors lie far from 1 on either side, so the sign of the sum decides: "1e-400" gives
  // -400, an underflow, and "1e400" gives 400.
  return order + (negative ? -exp : exp) < 0;
}
}  // namespace

std::optional<double> parse(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t mantissaStart = i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  const std::size_t mantissaEnd = i;
  // Without an exponent this stays at the end of the text, and underflows() then gets an empty
  // exponent, read as 0.
  std::size_t exponentStart = i;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    exponentStart = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  // from_chars takes no leading '+'; the sign is applied afterwards.
  const char* first = text.data() + mantissaStart;
  const char* last = text.data() + text.size();
  double value = 0;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    if (!underflows(text.substr(mantissaStart, mantissaEnd - mantissaStart),
                    exponentStart < text.size() ? text.substr(exponentStart) : std::string_view())) {
      return std::nullopt;
    }
    value = 0;
  } else if (ec != std::errc() || ptr != last) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace zorla::decimal
