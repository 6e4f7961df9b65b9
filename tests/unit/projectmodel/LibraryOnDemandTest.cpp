/*
 * Loads zlib at run time through a struct of function pointers and calls it, then checks that a
 * missing library or function yields an empty result.
 */
#include "projectmodel/LibraryOnDemand.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <string_view>

namespace zorla {
namespace {

// One list drives both the struct's members and the lookups, so a function added here is declared
// and resolved together.
#define TEST_ZLIB_FUNCTIONS(X) X(zlibVersion) X(crc32)

struct ZlibLibrary {
  TEST_ZLIB_FUNCTIONS(ZORLA_ON_DEMAND_MEMBER)
};

TEST(LibraryOnDemand, opensTheLibraryAndItsFunctionsWork) {
  auto zlib = openOnDemand<ZlibLibrary>("libz.so.1", ZORLA_ON_DEMAND_ALL(TEST_ZLIB_FUNCTIONS));
  ASSERT_TRUE(zlib);
  // Only the first two characters, such as "1.", are compared, so the loaded library may differ
  // from the header in its minor version.
  EXPECT_EQ(std::string_view(zlib->zlibVersion()).substr(0, 2), std::string_view(ZLIB_VERSION).substr(0, 2));
  const char* text = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(zlib->crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))), 0x414fa339u);
}

TEST(LibraryOnDemand, aMissingLibraryOrFunctionGivesNothing) {
  EXPECT_FALSE(openOnDemand<ZlibLibrary>("libzorla-no-such-library.so.7", ZORLA_ON_DEMAND_ALL(TEST_ZLIB_FUNCTIONS)));
  // One function the library lacks spoils the whole set: callers check once, not per call.
  EXPECT_FALSE(openOnDemand<ZlibLibrary>("libz.so.1", [](void* library, ZlibLibrary& functions) {
    return findOnDemand(library, "zlibVersion", functions.zlibVersion) &&
           findOnDemand(library, "zorla_no_such_function", functions.crc32);
  }));
}

}  // namespace
}  // namespace zorla
