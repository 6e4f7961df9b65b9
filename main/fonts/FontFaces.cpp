/*
 * Turns the font members of one family into what the page receives, either descriptive records or
 * the font files themselves. Both outputs go through one selection step, which drops unusable
 * members and keeps the first of each weight and italic pair, so member order decides which face
 * wins. A small table links traits to CSS weights and is read in both directions: nearest entry
 * one way, linear interpolation the other.
 */
#include "main/fonts/FontFaces.h"

#include <array>
#include <cctype>
#include <cmath>
#include <set>
#include <string>

#include "projectmodel/Base64.h"
#include "projectmodel/BoundedFile.h"

namespace zorla::FontFaces {

namespace {

struct Entry {
  double trait;
  int weight;
};

// Both columns must rise from entry to entry: the tie rule and the interpolation scan depend on
// it.
constexpr std::array<Entry, 9> kTable = {{
    {-0.8, 100},
    {-0.6, 200},
    {-0.4, 300},
    {0, 400},
    {0.23, 500},
    {0.3, 600},
    {0.4, 700},
    {0.56, 800},
    {0.62, 900},
}};

}  // namespace

int cssWeight(double trait) {
  // Moving on only when strictly closer keeps the lighter entry of a tie.
  const Entry* kept = &kTable.front();
  // A trait of -0.2 is equally far from -0.4 and 0, so it stays at 300.
  for (const auto& entry : kTable) {
    if (std::abs(entry.trait - trait) < std::abs(kept->trait - trait)) kept = &entry;
  }
  return kept->weight;
}

double weightTrait(double openTypeWeight) {
  // Negated so that NaN also lands on the lightest trait.
  if (!(openTypeWeight > kTable.front().weight)) return kTable.front().trait;
  for (std::size_t i = 1; i < kTable.size(); ++i) {
    const auto& low = kTable[i - 1];
    const auto& high = kTable[i];
    if (openTypeWeight <= high.weight) {
      // For 450 this is 0.5, giving 0 + 0.5 * 0.23 = 0.115.
      double along = (openTypeWeight - low.weight) / (high.weight - low.weight);
      return low.trait + along * (high.trait - low.trait);
    }
  }
  return kTable.back().trait;
}

std::vector<Face> faces(const std::vector<FontMember>& members) {
  std::vector<Face> result;
  std::set<std::string> seen;
  for (const auto& member : members) {
    if (result.size() >= kMaxFaces) break;
    if (!member.weight || !std::isfinite(*member.weight)) continue;
    // Negated so that a NaN width is rejected too.
    if (!(std::abs(member.width) < kWidthLimit)) continue;
    int weight = cssWeight(*member.weight);
    bool italic = member.italic || std::abs(member.slant) > kSlantLimit;
    // Keyed on the rounded weight: traits 0.23 and 0.25 both become 500, so the second is dropped.
    std::string key = std::to_string(weight) + (italic ? ":true" : ":false");
    if (!seen.insert(key).second) continue;
    // The face points into `members`, which must outlive the result.
    result.push_back(Face{&member, weight, italic});
  }
  return result;
}

json::Array records(const std::vector<FontMember>& members) {
  json::Array result;
  for (const Face& face : faces(members)) {
    result.emplace_back(json::Object{{"label", face.member->style},
                                     {"postscript", face.member->postscript},
                                     {"weight", face.weight},
                                     {"italic", face.italic}});
  }
  return result;
}

json::Array files(const std::vector<FontMember>& members) {
  // The page loads and shapes OpenType and TrueType files only; a family
  // installed as Type 1 files too (URW's) lists those beside them, often
  // first and at a weight of their own.
  std::vector<FontMember> openType;
  for (const auto& member : members) {
    std::string extension = member.file.extension().string();
    for (auto& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".otf" || extension == ".ttf" || extension == ".ttc" || extension == ".otc") openType.push_back(member);
  }
  json::Array result;
  std::size_t total = 0;
  for (const Face& face : faces(openType)) {
    if (face.member->file.empty() || face.member->index < 0) continue;
    const Error refused = Error::own("The font file is not a regular file or too large.", 1);
    auto bytes = BoundedFile::read(face.member->file, {kMaxFileBytes, refused, refused});
    // A file over the remaining budget is skipped, not the end of the loop, so a smaller later one
    // can still fit. The budget counts raw bytes, before base64 adds a third.
    if (!bytes || bytes->empty() || total + bytes->size() > kMaxFilesBytes) continue;
    total += bytes->size();
    result.emplace_back(json::Object{
        {"weight", face.weight}, {"italic", face.italic}, {"index", face.member->index}, {"data", Base64::encode(*bytes)}});
  }
  return result;
}

}  // namespace zorla::FontFaces
