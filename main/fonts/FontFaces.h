#pragma once
// The face records of one family: CSS weight and italic pairs with the names
// the page needs to reference each face.
#include <string_view>
#include <vector>

#include "main/ports/FontRegistry.h"
#include "projectmodel/Json.h"

namespace zorla::FontFaces {

inline constexpr std::size_t kMaxFaces = 64;
// Faces at least this far from normal width are condensed or expanded.
inline constexpr double kWidthLimit = 0.05;
inline constexpr double kSlantLimit = 0.02;

// The CSS weight (100 to 900) whose table trait is nearest `trait`; on an
// exact tie the lighter weight wins.
int cssWeight(double trait);
// The normalised weight trait of an OpenType weight (1 to 1000), linear
// between the table's own points, so that every CSS weight maps to itself.
double weightTrait(double openTypeWeight);

// The records of `members`, in their order: at most kMaxFaces, members
// without a weight or off normal width left out, the first face of each
// weight and italic pair kept.
json::Array records(const std::vector<FontMember>& members);

}  // namespace zorla::FontFaces
