#pragma once
// Random (version 4) UUIDs in the standard 36-character text form, from the
// kernel's random source.
#include <string>
#include <string_view>

namespace zorla::Uuid {

// A fresh UUID in upper case, 8-4-4-4-12 hexadecimal digits with hyphens.
std::string random();

// True for 36 characters in the 8-4-4-4-12 grouping of hexadecimal digits of
// either case. Any version is accepted.
bool isValid(std::string_view text);

}  // namespace zorla::Uuid
