/*
 * Tests how a colour portal's reply becomes picked, cancelled or unavailable, using replies built
 * in memory.
 */
#include "platform/GtkColorSampler.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

// Adding the builder to the tuple consumes it, so it needs no clearing of its own.
GRef<GVariant> response(guint32 code, bool withColor) {
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  if (withColor) g_variant_builder_add(&results, "{sv}", "color", g_variant_new("(ddd)", 0.25, 0.5, 0.75));
  return GRef<GVariant>::sink(g_variant_new("(ua{sv})", code, &results));
}

TEST(GtkColorSamplerTest, portalResponsesPickCancelOrLeaveItToOurSampler) {
  using Outcome = GtkColorSampler::PortalOutcome;
  std::optional<ScreenColor> color;
  EXPECT_EQ(GtkColorSampler::portalResponse(response(0, true).get(), color), Outcome::picked);
  EXPECT_EQ(color, (ScreenColor{ColorSpace::sRGB, 0.25, 0.5, 0.75}));

  struct Row {
    guint32 code;
    bool withColor;
    Outcome outcome;
  };
  const Row rows[] = {
      {1, true, Outcome::cancelled},
      {2, true, Outcome::unavailable},
      {0, false, Outcome::unavailable},  // "picked" without a colour
      {7, false, Outcome::unavailable},
  };
  // The colour still holds the value picked above, so the first row also proves that a reply
  // without a pick resets it. Code 1 and code 2 carry a colour here, and it is ignored.
  for (const auto& row : rows) {
    EXPECT_EQ(GtkColorSampler::portalResponse(response(row.code, row.withColor).get(), color), row.outcome) << row.code;
    EXPECT_EQ(color, std::nullopt) << row.code;
  }
  // A tuple without the results dictionary is unavailable, even though its code 0 would mean
  // success.
  auto wrongShape = GRef<GVariant>::sink(g_variant_new("(u)", 0u));
  EXPECT_EQ(GtkColorSampler::portalResponse(wrongShape.get(), color), Outcome::unavailable);
}

}  // namespace
}  // namespace zorla
