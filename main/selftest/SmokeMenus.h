#pragma once
// What the self-tests ask of the menu bar: the navigation and Find items of
// the standard run, and key equivalents handed straight to the main menu.
#include <cstdint>

namespace zorla {

class SelfTestRun;

// A synthetic key-down: the character (as both characters and characters
// ignoring modifiers), the virtual key code and the modifier flags.
struct KeyEquivalentEvent {
  char32_t character = 0;
  int keyCode = 0;
  std::uint32_t modifierFlags = 0;
};

namespace SmokeMenus {

inline constexpr std::uint32_t kCommand = 0x100000;
inline constexpr std::uint32_t kOptionCommand = 0x180000;
inline constexpr char32_t kLeftArrow = 0xF702;
inline constexpr char32_t kRightArrow = 0xF703;
inline constexpr int kLeftArrowKeyCode = 123;
inline constexpr int kRightArrowKeyCode = 124;
inline constexpr int kFKeyCode = 3;

// The three View items and their Option-Command shortcuts; records one
// check per item. False when the run has failed.
bool verifyNavigationShortcuts(SelfTestRun& studio);
// Text > Find bound to Command-F alone; records its check. False when the
// run has failed.
bool verifyFindShortcut(SelfTestRun& studio);
// Hands the event to the main menu's key-equivalent handling; true when
// the main menu handled it.
bool performKeyEquivalent(SelfTestRun& studio, const KeyEquivalentEvent& event);

}  // namespace SmokeMenus

}  // namespace zorla
