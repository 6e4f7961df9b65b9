#pragma once
// Bytes from the kernel's random source, for identifiers and secrets.
#include <cstdint>
#include <span>

namespace zorla {

// Fills `out` from getrandom. Without it (kernels before 3.17, which we do not
// support) there is no safe source; a predictable identifier or secret would
// be worse than stopping, so the process aborts.
void fillRandom(std::span<std::uint8_t> out);

}  // namespace zorla
