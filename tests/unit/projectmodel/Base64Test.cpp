/*
 * Checks Base64 both ways against fixed pairs, then feeds the decoder malformed text, then sends
 * binary data through both directions. Decoding gives an optional, so a refusal is distinct from
 * the empty result that empty input gives.
 */
#include "projectmodel/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorla {
namespace {

TEST(Base64, encodesWithPadding) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},  {"fig-kiwi", "ZmlnLWtpd2k="}, {std::string("\0\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Base64::encode(plain), encoded);
    EXPECT_EQ(Base64::decode(encoded), plain) << encoded;
  }
}

TEST(Base64, decoderIsStrict) {
  for (const char* bad : {"Zg", "Zg=", "Zm9", "Zg==\n", " Zg==", "Zg ==", "Zm9v\r\nZm9v", "Z===", "====",
                          "Zg=a", "=Zg=", "Zm9v=", "Zm-v", "Zm_v"}) {
    EXPECT_FALSE(Base64::decode(bad)) << bad;
  }
  // The explicit length keeps the NUL as a fourth character; as a plain C string the text would
  // end after "Zm9".
  EXPECT_FALSE(Base64::decode(std::string("Zm9\0", 4)));
  EXPECT_FALSE(Base64::decode("Zg==Zg=="));
}

TEST(Base64, roundTripsEveryByteValue) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  // The lengths 256, 255, 254 and 253 leave remainders of 1, 0, 2 and 1 when divided by 3, so both
  // padding lengths and no padding occur.
  for (std::size_t cut = 0; cut < 4; ++cut) {
    const std::string bytes = all.substr(cut);
    EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes);
  }
}

}  // namespace
}  // namespace zorla
