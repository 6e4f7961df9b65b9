#pragma once
// Locale-free decimal number text, shared by the colour and path parsers.
#include <optional>
#include <string_view>

namespace zorla::decimal {

// The whole text as a finite double: an optional sign, digits with an optional
// point (at least one digit), and an optional exponent. "inf", "nan",
// hexadecimal forms, white space and anything left over are refused, so no
// non-finite value can come out. Too large a magnitude is refused; too small
// a one becomes a zero of the same sign.
std::optional<double> parse(std::string_view text);

}  // namespace zorla::decimal
