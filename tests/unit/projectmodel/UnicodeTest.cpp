/*
 * Checks that text comparison, hashing and NFC treat canonically equivalent spellings as one text,
 * so that the hash and equality functors can serve together in an unordered container.
 */
#include "projectmodel/Unicode.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace zorla {
namespace {

TEST(Unicode, canonicallyEquivalentTextsAreEqualAndHashAlike) {
  struct Case {
    std::string a, b;
    bool equal;
  };
  const std::vector<Case> cases = {
      {"caf\u00e9", "cafe\u0301", true},        // precomposed and decomposed
      {"\u212b", "\u00c5", true},               // ANGSTROM SIGN and A WITH RING
      {"q\u0323\u0307", "q\u0307\u0323", true},  // combining marks in either order
      {"\uac00", "\u1100\u1161", true},          // Hangul syllable and its jamo
      {"Layer", "layer", false},                // case matters
      {"\ufb01", "fi", false},                  // compatibility is not canonical
      {"e", "e\u0301", false},
      {std::string("a\0b", 3), std::string("a\0b", 3), true},
      {std::string("a\0b", 3), "a", false},
  };
  unicode::CanonicalHash hash;
  for (const auto& c : cases) {
    EXPECT_EQ(unicode::canonicalEquals(c.a, c.b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(unicode::CanonicalEqual{}(c.a, c.b), c.equal) << c.a;
    // Equal texts must hash alike or a lookup would search the wrong bucket. Unequal texts may
    // collide, so their hashes are not compared.
    if (c.equal) {
      EXPECT_EQ(hash(c.a), hash(c.b)) << c.a;
    }
  }
}

TEST(Unicode, nfcComposesAndLeavesInvalidTextAlone) {
  EXPECT_EQ(unicode::nfc("cafe\u0301"), "caf\u00e9");
  EXPECT_EQ(unicode::nfc("plain"), "plain");
  // The first two characters would compose on their own, but the stray 0xff makes the whole text
  // invalid, and it must come back byte for byte.
  const std::string invalid = "e\u0301\xff";
  EXPECT_EQ(unicode::nfc(invalid), invalid);
}

TEST(Unicode, worksAsAnUnorderedSetKey) {
  std::unordered_set<std::string, unicode::CanonicalHash, unicode::CanonicalEqual> names;
  names.insert("caf\u00e9");
  // The decomposed spelling is a duplicate of the entry already present, so insert reports false;
  // the unaccented "cafe" is a new key.
  EXPECT_FALSE(names.insert("cafe\u0301").second);
  EXPECT_TRUE(names.insert("cafe").second);
  EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace zorla
