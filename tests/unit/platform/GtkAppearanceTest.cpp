/*
 * Tests two small conversions without a running desktop: the portal's colour scheme value to dark,
 * light or no preference, and a theme name to its light form.
 */
#include "platform/GtkAppearance.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>

namespace zorla {
namespace {

// New variants start with a floating reference; sinking it makes the returned holder the owner.
GRef<GVariant> owned(GVariant* v) { return GRef<GVariant>::sink(v); }

TEST(GtkAppearanceTest, thePortalColorSchemeSaysDarkLightOrNothing) {
  struct Case {
    GRef<GVariant> value;
    std::optional<bool> dark;
  };
  // The type matters as well as the number: an unsigned 1 means dark, a signed 1 means nothing.
  Case cases[] = {
      {owned(g_variant_new_uint32(1)), true},
      {owned(g_variant_new_uint32(2)), false},
      {owned(g_variant_new_uint32(0)), std::nullopt},
      {owned(g_variant_new_uint32(3)), std::nullopt},
      // Older portals wrap the value once more.
      {owned(g_variant_new_variant(g_variant_new_variant(g_variant_new_uint32(1)))), true},
      {owned(g_variant_new_int32(1)), std::nullopt},
      {owned(g_variant_new_string("prefer-dark")), std::nullopt},
      {GRef<GVariant>(), std::nullopt},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(GtkAppearance::prefersDark(cases[i].value.get()), cases[i].dark) << "case " << i;
  }
}

// The suffix comes off only if a name remains, so "-dark" stays whole.
TEST(GtkAppearanceTest, lightIsForcedByTakingOffADarkSuffix) {
  EXPECT_EQ(GtkAppearance::lightTheme("Adwaita-dark"), "Adwaita");
  EXPECT_EQ(GtkAppearance::lightTheme("Adwaita"), "Adwaita");
  EXPECT_EQ(GtkAppearance::lightTheme("-dark"), "-dark");
  EXPECT_EQ(GtkAppearance::lightTheme("Darkly"), "Darkly");
  EXPECT_EQ(GtkAppearance::lightTheme(""), "");
}

}  // namespace
}  // namespace zorla
