#pragma once
// Which keys type a self-test's key event on a desktop keyboard: the X
// keysym for each character (with Shift where a US keyboard needs it), the
// key of a Mac key code for keys that type no character, and the modifier
// keys that stand for the menu model's modifier masks. Keysyms are numbers
// the X protocol fixes, so this needs no X header.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla::SyntheticKeys {

namespace keysym {
inline constexpr std::uint32_t kBackSpace = 0xff08;
inline constexpr std::uint32_t kTab = 0xff09;
inline constexpr std::uint32_t kReturn = 0xff0d;
inline constexpr std::uint32_t kEscape = 0xff1b;
inline constexpr std::uint32_t kLeft = 0xff51;
inline constexpr std::uint32_t kUp = 0xff52;
inline constexpr std::uint32_t kRight = 0xff53;
inline constexpr std::uint32_t kDown = 0xff54;
inline constexpr std::uint32_t kShiftL = 0xffe1;
inline constexpr std::uint32_t kControlL = 0xffe3;
inline constexpr std::uint32_t kAltL = 0xffe9;
inline constexpr std::uint32_t kSuperL = 0xffeb;
}  // namespace keysym

// Mac key codes of the keys that type no character, as self-tests name them.
namespace keycode {
inline constexpr std::uint16_t kReturn = 36;
inline constexpr std::uint16_t kTab = 48;
inline constexpr std::uint16_t kDelete = 51;
inline constexpr std::uint16_t kEscape = 53;
inline constexpr std::uint16_t kLeft = 123;
inline constexpr std::uint16_t kRight = 124;
inline constexpr std::uint16_t kDown = 125;
inline constexpr std::uint16_t kUp = 126;

// The Mac key code of a character the self-tests type (a capital shares its
// letter's key); 0 for any other.
std::uint16_t ofCharacter(char c);
}  // namespace keycode

struct Stroke {
  std::uint32_t keysym = 0;
  bool shift = false;
  bool operator==(const Stroke&) const = default;
};

// The keysym of a character that types itself, none for a control
// character or one of the Mac's private-use function key characters.
std::optional<Stroke> forCharacter(char32_t character);
// The keysym of a `keycode` key (Delete is BackSpace); none for other codes.
std::optional<std::uint32_t> forKeyCode(std::uint16_t keyCode);

// One stroke per character of `characters` (UTF-8); a character that types
// nothing, or an empty text, takes the key of `keyCode`. Fails naming the
// character or code when neither gives a key, and on invalid UTF-8.
Result<std::vector<Stroke>> strokes(std::string_view characters, std::uint16_t keyCode);

// The keys held for a modifier mask, in pressing order: Command as Control,
// Option as Alt, Control as Super, Shift as Shift.
std::vector<std::uint32_t> modifierKeys(std::uint32_t mask);

}  // namespace zorla::SyntheticKeys
