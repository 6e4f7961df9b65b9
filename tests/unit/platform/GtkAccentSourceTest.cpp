#include "platform/GtkAccentSource.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

GRef<GVariant> owned(GVariant* v) { return GRef<GVariant>::sink(v); }

TEST(GtkAccentSourceTest, thePortalAccentIsThreeNumbersInRange) {
  auto plain = owned(g_variant_new("(ddd)", 0.2, 0.5, 1.0));
  EXPECT_EQ(GtkAccentSource::fromPortal(plain.get()), (ScreenColor{ColorSpace::sRGB, 0.2, 0.5, 1.0}));
  // Older portals wrap the value once more.
  auto wrapped = owned(g_variant_new_variant(g_variant_new_variant(g_variant_new("(ddd)", 0.0, 0.0, 0.0))));
  EXPECT_EQ(GtkAccentSource::fromPortal(wrapped.get()), (ScreenColor{ColorSpace::sRGB, 0, 0, 0}));

  // "No preference" is out of range; other shapes are no accent either.
  auto none = owned(g_variant_new("(ddd)", -1.0, -1.0, -1.0));
  auto above = owned(g_variant_new("(ddd)", 0.5, 1.5, 0.5));
  auto nan = owned(g_variant_new("(ddd)", 0.5, std::nan(""), 0.5));
  auto text = owned(g_variant_new_string("#3584e4"));
  auto pair = owned(g_variant_new("(dd)", 0.5, 0.5));
  for (GVariant* bad : {none.get(), above.get(), nan.get(), text.get(), pair.get(), static_cast<GVariant*>(nullptr)}) {
    EXPECT_EQ(GtkAccentSource::fromPortal(bad), std::nullopt);
  }
}

}  // namespace
}  // namespace zorla
