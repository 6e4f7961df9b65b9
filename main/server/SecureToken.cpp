#include "main/server/SecureToken.h"

#include <array>
#include <cstdint>

#include "projectmodel/RandomBytes.h"

namespace zorla {

std::string secureToken() {
  std::array<std::uint8_t, 32> bytes{};
  // A guessable secret would let any frame speak for the page.
  fillRandom(bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 0x0F]);
  }
  return text;
}

}  // namespace zorla
