/*
 * Labels go through StudioMenus::accelerator, and the returned key and modifier mask are compared
 * with a table. A label with neither Command nor Control comes back as an empty key and mask 0, so
 * plain typing is not taken as a shortcut. The second test reads the two halves through
 * Accelerator::modifiersOf and Accelerator::keyOf, where that rule does not apply: "⇧⌥K" still
 * yields Shift and Option with "k".
 */
#include "main/menus/Accelerator.h"

#include <gtest/gtest.h>

#include "main/menus/MenuModel.h"
#include "main/studio/Studio.h"

namespace zorla {
namespace {

using namespace MenuModifier;

TEST(AcceleratorTest, labelsBecomeKeyEquivalentsOnlyWithCommandOrControl) {
  struct Case {
    const char* label;
    std::string key;
    std::uint32_t mask;
  };
  const Case cases[] = {
      {"⌘⇧G", "g", kCommand | kShift},
      {"⌃⌘↑", std::string(MenuKey::kUpArrow), kControl | kCommand},
      {"⌥⌘←", std::string(MenuKey::kLeftArrow), kOption | kCommand},
      {"⌥⌘→", std::string(MenuKey::kRightArrow), kOption | kCommand},
      {"⌘↓", std::string(MenuKey::kDownArrow), kCommand},
      {"⌘+", "=", kCommand},
      {"⌘−", "-", kCommand},
      {"⌘–", "-", kCommand},
      {"⌘↵", "\r", kCommand},
      {"⌘⌫", "\b", kCommand},
      {"⌃X", "x", kControl},
      {"⌘'", "'", kCommand},
      // Glyphs count wherever they stand, and more than once.
      {"G⌘⇧", "g", kCommand | kShift},
      {"⌘⌘A", "a", kCommand},
      // Only the whole remainder maps; anything else stays as it is.
      {"⌘↑↑", "↑↑", kCommand},
      {"⌘F1", "f1", kCommand},
      {"⌘++", "++", kCommand},
      // Full lower-casing, beyond ASCII.
      {"⌘Ω", "ω", kCommand},
      {"⌘İ", "i\u0307", kCommand},
      // Without Command or Control nothing is bound.
      {"⇧A", "", 0},
      {"⇧⌥K", "", 0},
      {"⌫", "", 0},
      {"R", "", 0},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    // For "⌘⌘A" the repeated glyph sets the same bit again, so the mask is plain kCommand and the
    // remaining "A" becomes "a".
    auto [key, mask] = StudioMenus::accelerator(c.label);
    EXPECT_EQ(key, c.key) << c.label;
    EXPECT_EQ(mask, c.mask) << c.label;
  }
}

TEST(AcceleratorTest, modifiersAndKeyAreReadApartForLabelsShownOnly) {
  EXPECT_EQ(Accelerator::modifiersOf("⇧⌥K"), kShift | kOption);
  EXPECT_EQ(Accelerator::keyOf("⇧⌥K"), "k");
  // The same label binds nothing in the table above, yet its key can still be read for display.
  EXPECT_EQ(Accelerator::keyOf("⌫"), "\b");
  EXPECT_EQ(Accelerator::modifiersOf("R"), 0u);
}

}  // namespace
}  // namespace zorla
