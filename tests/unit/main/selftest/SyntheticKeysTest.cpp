// Which keys a self-test's key event presses on a desktop keyboard.
#include "main/selftest/SyntheticKeys.h"

#include <gtest/gtest.h>

#include "main/menus/MenuModel.h"

namespace zorla {
namespace {

namespace k = SyntheticKeys::keysym;
using SyntheticKeys::Stroke;

// The bool in each Stroke is Shift. The keysym is already that of the finished character, so 'a'
// gives 0x61 without Shift and 'Z' gives 0x5a with it, not 0x61 plus Shift.
TEST(SyntheticKeysTest, charactersTypeTheirOwnKeysymWithShiftWhereAUsKeyboardNeedsIt) {
  struct Case {
    char32_t character;
    Stroke stroke;
  };
  const Case cases[] = {
      {U'a', {0x61, false}}, {U'Z', {0x5a, true}},  {U'0', {0x30, false}}, {U' ', {0x20, false}},
      {U'!', {0x21, true}},  {U'?', {0x3f, true}},  {U'"', {0x22, true}},  {U'_', {0x5f, true}},
      {U'-', {0x2d, false}}, {U'/', {0x2f, false}}, {U'\'', {0x27, false}}, {U'~', {0x7e, true}},
      // Latin-1 keysyms are the code point; beyond it, Unicode keysyms.
      {U'é', {0xe9, false}}, {U'€', {0x010020ac, false}},
  };
  // The cast prints the code point as a number on failure, since C++20 deletes the char32_t
  // overload of a narrow stream's output operator.
  for (const auto& c : cases) EXPECT_EQ(SyntheticKeys::forCharacter(c.character), c.stroke) << int(c.character);
  // These have no keysym of their own here, so the lookup by character must come back empty. That
  // leaves strokes() free to fall back on the key code, as the next test shows for Tab, Return and
  // Escape.
  for (char32_t none : {U'\t', U'\r', U'\x1b', U'\x7f', U'\x19', U'\x08', char32_t(0xf700), char32_t(0xf703)}) {
    EXPECT_EQ(SyntheticKeys::forCharacter(none), std::nullopt) << int(none);
  }
}

TEST(SyntheticKeysTest, keysWithoutCharactersComeFromTheirMacKeyCode) {
  struct Case {
    const char* characters;
    std::uint16_t keyCode;
    std::vector<Stroke> strokes;
  };
  // The bytes EF 9C 82 and EF 9C 83 are UTF-8 for U+F702 and U+F703, code points macOS uses for
  // the left and right arrows. They type nothing themselves, so codes 123 and 124 decide. "Hi!"
  // needs no code at all: it becomes one stroke per character, each with its own Shift state.
  const Case cases[] = {
      {"\t", 48, {{k::kTab, false}}},
      // Back tab is the Tab key; the caller holds Shift.
      {"\x19", 48, {{k::kTab, false}}},
      {"\r", 36, {{k::kReturn, false}}},
      {"\x1b", 53, {{k::kEscape, false}}},
      {"\x7f", 51, {{k::kBackSpace, false}}},
      {"\xEF\x9C\x82", 123, {{k::kLeft, false}}},
      {"\xEF\x9C\x83", 124, {{k::kRight, false}}},
      {"", 125, {{k::kDown, false}}},
      {"", 126, {{k::kUp, false}}},
      // A character that types itself wins over the code.
      {"a", 36, {{0x61, false}}},
      {"Hi!", 0, {{0x48, true}, {0x69, false}, {0x21, true}}},
  };
  for (const auto& c : cases) {
    auto strokes = SyntheticKeys::strokes(c.characters, c.keyCode);
    // Stops here on an error, because the next line dereferences the result.
    ASSERT_TRUE(strokes) << c.characters;
    EXPECT_EQ(*strokes, c.strokes) << c.characters;
  }
  struct Failure {
    const char* characters;
    std::uint16_t keyCode;
    const char* message;
  };
  // Key code 0 offers no fallback, so an empty text or a lone control character fails. In the last
  // row the valid 'a' does not help: one bad byte refuses the whole text instead of yielding a
  // partial list of strokes.
  for (const auto& f : {Failure{"", 0, "No key types an empty text with key code 0."},
                        Failure{"\r", 0, "No key types U+000D with key code 0."},
                        Failure{"a\xff", 0, "The key text is not valid UTF-8."}}) {
    auto strokes = SyntheticKeys::strokes(f.characters, f.keyCode);
    ASSERT_FALSE(strokes) << f.characters;
    EXPECT_EQ(strokes.error().domain, f.message);
  }
}

TEST(SyntheticKeysTest, modifierMasksHoldTheirDesktopKeys) {
  using namespace MenuModifier;
  EXPECT_EQ(SyntheticKeys::modifierKeys(0), std::vector<std::uint32_t>{});
  EXPECT_EQ(SyntheticKeys::modifierKeys(kCommand), std::vector<std::uint32_t>{k::kControlL});
  EXPECT_EQ(SyntheticKeys::modifierKeys(kOption), std::vector<std::uint32_t>{k::kAltL});
  EXPECT_EQ(SyntheticKeys::modifierKeys(kControl), std::vector<std::uint32_t>{k::kSuperL});
  EXPECT_EQ(SyntheticKeys::modifierKeys(kShift), std::vector<std::uint32_t>{k::kShiftL});
  // The vector comparison fixes the order as well as the set: Control, Alt, Super, Shift, whatever
  // bits are combined.
  EXPECT_EQ(SyntheticKeys::modifierKeys(kAll),
            (std::vector<std::uint32_t>{k::kControlL, k::kAltL, k::kSuperL, k::kShiftL}));
}

}  // namespace
}  // namespace zorla
