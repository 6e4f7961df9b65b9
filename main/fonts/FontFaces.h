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
// The most of one font file, and of all files of one family, handed to the
// page: room for a CJK collection (about 20 MB), which PDFs embed subsets of.
inline constexpr std::size_t kMaxFileBytes = 24 * 1024 * 1024;
inline constexpr std::size_t kMaxFilesBytes = 48 * 1024 * 1024;

// A member that is a face of its family, with its CSS weight and italic.
struct Face {
  const FontMember* member;
  int weight;
  bool italic;
};

// The CSS weight (100 to 900) whose table trait is nearest `trait`; on an
// exact tie the lighter weight wins.
int cssWeight(double trait);
// The normalised weight trait of an OpenType weight (1 to 1000), linear
// between the table's own points, so that every CSS weight maps to itself.
double weightTrait(double openTypeWeight);

// The faces of `members`, in their order: at most kMaxFaces, members
// without a weight or off normal width left out, the first of each weight
// and italic pair kept.
std::vector<Face> faces(const std::vector<FontMember>& members);

// The faces' records: label, PostScript name, weight and italic.
json::Array records(const std::vector<FontMember>& members);

// The faces' font files for a page that cannot see them itself (fonts
// installed after it started, and the PDF writer): weight, italic, the face's
// index in its file (0 unless a collection) and the file's bytes in base64.
// Only OpenType and TrueType files count; unreadable files, files over
// kMaxFileBytes and files beyond kMaxFilesBytes in all are left out.
json::Array files(const std::vector<FontMember>& members);

}  // namespace zorla::FontFaces
