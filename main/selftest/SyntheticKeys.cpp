/*
 * Turns the text and Mac key code of a key event into X keysym strokes. strokes decodes the text
 * one character at a time, asks forCharacter first and falls back on the key that forKeyCode
 * gives; modifierKeys translates the modifier mask separately. All of it is computed from the
 * arguments and fixed tables, with no keyboard or display touched.
 */
#include "main/selftest/SyntheticKeys.h"

#include <string>

#include "main/menus/MenuModel.h"
#include "projectmodel/Utf8.h"

namespace zorla::SyntheticKeys {

std::uint16_t keycode::ofCharacter(char c) {
  switch (c) {
    case 'a': return 0;
    case 's': return 1;
    case 'd': return 2;
    case 'f': return 3;
    case 'H': return 4;
    case 'v': return 9;
    case 'e': return 14;
    case 'r': return 15;
    case 'T': case 't': return 17;
    case '1': return 18;
    case '2': return 19;
    case '3': return 20;
    case '-': return 27;
    case 'O': case 'o': return 31;
    case 'i': return 34;
    case 'p': return 35;
    case 'l': return 37;
    case 'k': return 40;
    case '/': return 44;
    case 'n': return 45;
    case ' ': return 49;
    // 0 is also the code of 'a', so the result alone does not tell an unlisted character from that
    // letter.
    default: return 0;
  }
}

namespace {

// The characters a US keyboard types with Shift, besides the capitals.
constexpr std::u32string_view kShifted = U"~!@#$%^&*()_+{}|:\"<>?";

std::string hex(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Runs at least once, so 0 still gives one digit; the padding then makes 0x1b read 001B in the
  // message.
  do {
    out.insert(out.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  while (out.size() < 4) out.insert(out.begin(), '0');
  return out;
}

}  // namespace

std::optional<Stroke> forCharacter(char32_t c) {
  // C0 and C1 controls, DEL, and U+F700 to U+F8FF, where the Mac puts the
  // characters of its function keys (arrows among them).
  if (c < 0x20 || (c >= 0x7f && c < 0xa0) || (c >= 0xf700 && c <= 0xf8ff)) return std::nullopt;
  // Only A to Z count as capitals: 'A' gives 0x41 with Shift, U+00C9 gives 0xc9 without, and
  // U+20AC gives 0x010020ac.
  const bool shift = (c >= 'A' && c <= 'Z') || kShifted.find(c) != std::u32string_view::npos;
  // Latin-1 characters are their own keysyms; the rest are Unicode keysyms.
  return Stroke{c <= 0xff ? std::uint32_t(c) : 0x01000000u + std::uint32_t(c), shift};
}

std::optional<std::uint32_t> forKeyCode(std::uint16_t keyCode) {
  switch (keyCode) {
    case keycode::kTab: return keysym::kTab;
    case keycode::kReturn: return keysym::kReturn;
    case keycode::kEscape: return keysym::kEscape;
    case keycode::kDelete: return keysym::kBackSpace;
    case keycode::kLeft: return keysym::kLeft;
    case keycode::kRight: return keysym::kRight;
    case keycode::kDown: return keysym::kDown;
    case keycode::kUp: return keysym::kUp;
    default: return std::nullopt;
  }
}

Result<std::vector<Stroke>> strokes(std::string_view characters, std::uint16_t keyCode) {
  // Looked up once and used for empty text and for each character without a stroke of its own:
  // U+001B with key code 53 becomes kEscape.
  const auto key = forKeyCode(keyCode);
  const auto noKey = [keyCode](std::string what) {
    return Error::own("No key types " + what + " with key code " + std::to_string(keyCode) + ".", 1);
  };
  std::vector<Stroke> out;
  if (characters.empty()) {
    if (!key) return noKey("an empty text");
    out.push_back({*key, false});
    return out;
  }
  while (!characters.empty()) {
    const auto d = utf8::decode(characters);
    // Strokes already gathered are dropped, so a caller gets the whole text or an error.
    if (!d.valid) return Error::own("The key text is not valid UTF-8.", 2);
    characters.remove_prefix(d.length);
    if (auto stroke = forCharacter(d.scalar)) {
      out.push_back(*stroke);
    } else if (key) {
      out.push_back({*key, false});
    } else {
      return noKey("U+" + hex(d.scalar));
    }
  }
  return out;
}

std::vector<std::uint32_t> modifierKeys(std::uint32_t mask) {
  std::vector<std::uint32_t> keys;
  // The tests are independent: Shift and Command together give kControlL, then kShiftL.
  if (mask & MenuModifier::kCommand) keys.push_back(keysym::kControlL);
  if (mask & MenuModifier::kOption) keys.push_back(keysym::kAltL);
  if (mask & MenuModifier::kControl) keys.push_back(keysym::kSuperL);
  if (mask & MenuModifier::kShift) keys.push_back(keysym::kShiftL);
  return keys;
}

}  // namespace zorla::SyntheticKeys
