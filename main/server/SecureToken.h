#pragma once
// Secrets made from the kernel's random source.
#include <string>

namespace zorla {

// 32 random bytes as 64 lower-case hexadecimal digits.
std::string secureToken();

}  // namespace zorla
