/*
 * Runs a table of URLs through DataUrl::imageBytes and compares each result with the expected
 * bytes, or with nullopt where the URL must be refused.
 */
#include "projectmodel/render/DataUrl.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

TEST(DataUrl, takesOnlyStrictBase64RasterImageUrls) {
  const struct {
    const char* text;
    // An empty string and nullopt are different answers: the third row has a valid header and no
    // payload, so it must give zero bytes, not a refusal.
    std::optional<std::string> bytes;
  } cases[] = {
      {"data:image/png;base64,QUJD", "ABC"},
      {"data:image/jpeg;name=a.jpg;base64,QUI=", "AB"},
      {"data:image/png;base64,", ""},
      {"data:image/png,QUJD", std::nullopt},              // not base64
      {"data:image/png;base64QUJD", std::nullopt},        // no comma
      {"data:image/png;base64x,QUJD", std::nullopt},      // header must end in ;base64
      {"data:image/svg+xml;base64,PHN2Zz4=", std::nullopt},
      {"data:image/svg;base64,PHN2Zz4=", std::nullopt},
      {"data:text/plain;base64,QUJD", std::nullopt},
      {"DATA:image/png;base64,QUJD", std::nullopt},
      {" data:image/png;base64,QUJD", std::nullopt},
      {"data:image/png;base64,QU JD", std::nullopt},      // white space
      {"data:image/png;base64,QUJD\n", std::nullopt},
      {"data:image/png;base64,QUJ", std::nullopt},        // bad length
      {"data:image/png;base64,QUJD,QUJD", std::nullopt},  // a second comma is payload
      {"data:image/png;base64,QU-D", std::nullopt},       // URL-safe alphabet
  };
  // Comparing the optionals checks refusal and content at once; streaming the URL names the
  // failing row.
  for (const auto& c : cases) EXPECT_EQ(DataUrl::imageBytes(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace zorla
