/*
 * Runs layer and image copies, given as JSON payloads, through the write function into an
 * in-memory board, and checks the stored items, the change count and the error codes. A shared
 * fixture puts one text item on the board before each of its tests, so a refusal shows as a board
 * still at change one with that item on it. The other tests call envelope validation and
 * rasterising directly, without a board. Pictures are built in memory, and results are compared by
 * their decoded header, not byte for byte.
 */
#include "main/clipboard/NodePasteboard.h"

#include <gtest/gtest.h>

#include <string>

#include "main/clipboard/MemoryPasteboard.h"
#include "projectmodel/Base64.h"
#include "projectmodel/render/ImageEncoder.h"
#include "projectmodel/render/ImageProbe.h"
#include "tests/fakes/FakeMainQueue.h"
#include "tests/support/ClipboardPayloads.h"
#include "tests/unit/projectmodel/render/ImageFixtures.h"

namespace zorla {
namespace {

namespace np = NodePasteboard;
using namespace imagefixtures;
using testing::clipboardEnvelope;
using testing::layerCopy;

std::string pngOf(int w, int h) { return png(w, h, solid(w, h, 0xcc336680)); }
// Takes the prefix from the code under test; the literal URLs in the cases below pin its actual
// text.
std::string dataUrl(const std::string& bytes) { return std::string(np::pngDataUrlPrefix) + Base64::encode(bytes); }

// The size of the PNG inside a data URL, after the round trip.
std::pair<std::uint64_t, std::uint64_t> sizeOf(const std::string& url) {
  // The prefix is cut off by length and not compared. A text shorter than the prefix makes substr
  // throw std::out_of_range.
  auto bytes = Base64::decode(std::string_view(url).substr(np::pngDataUrlPrefix.size()));
  // A size of 0 by 0 marks a failure. No test expects that size, so a bad result fails the
  // comparison in the caller.
  if (!bytes) return {0, 0};
  auto header = ImageProbe::probe(span(*bytes));
  if (!header || header->format != ImageProbe::Format::png) return {0, 0};
  return {header->width, header->height};
}

class Board : public ::testing::Test {
 protected:
  // The board starts with something on it, which failures must leave alone.
  void SetUp() override { ASSERT_TRUE(board.replace(testing::oneItem(np::string, "before"))); }
  // The count of 1 comes from the replace in SetUp, so even a rewrite with identical content would
  // be noticed here.
  void expectUntouched() {
    EXPECT_EQ(board.changeCount(), 1);
    EXPECT_EQ(board.items(), testing::oneItem(np::string, "before"));
  }
  // Gives 0 for a result without an error, whatever bool it holds. A write that the board itself
  // turned down therefore also counts as 0 here.
  int codeOf(const json::Object& payload) {
    auto written = np::write(payload, board);
    return written ? 0 : written.error().code;
  }

  // Must stay above the board, which is constructed with a reference to it; members are built in
  // the order they are declared.
  FakeMainQueue queue;
  MemoryPasteboard board{queue};
};

TEST_F(Board, aLayerCopyBecomesOneItemOfThreeTypesInOrder) {
  auto written = np::write(layerCopy("Hello"), board);
  ASSERT_TRUE(written.ok()) << written.error().localizedDescription();
  // Two layers of outcome: ok() says the payload was accepted, the bool inside says the board took
  // the write.
  EXPECT_TRUE(*written);
  ASSERT_EQ(board.items().size(), 1u);
  // The order is part of the contract, and the indexes 0 and 2 below rely on it: nodes first, then
  // SVG, then plain text.
  EXPECT_EQ(board.types(), (std::vector<std::string>{std::string(np::nodes), std::string(np::svg), std::string(np::string)}));
  EXPECT_EQ(board.items()[0][0].bytes, clipboardEnvelope()) << "the envelope is stored as the page sent it";
  EXPECT_EQ(board.items()[0][2].bytes, "Hello");
}

TEST_F(Board, anImageCopyBecomesOneCleanPng) {
  // An EXIF orientation in the copy is applied, then dropped.
  const auto tagged = png(3, 2, solid(3, 2, 0xcc336680), {.exif = exifOrientation(6)});
  ASSERT_TRUE(np::write(json::Object{{"png", dataUrl(tagged)}}, board).ok());
  ASSERT_EQ(board.types(), std::vector<std::string>{std::string(np::png)});
  const auto& bytes = board.items()[0][0].bytes;
  auto header = ImageProbe::probe(span(bytes));
  ASSERT_TRUE(header);
  // Orientation 6 is a quarter turn, so the stored 3 by 2 pixels come out as 2 by 3. The header
  // must then say 1, or a reader would turn the picture a second time.
  EXPECT_EQ(header->width, 2u);
  EXPECT_EQ(header->height, 3u);
  EXPECT_EQ(header->orientation, 1);
  // PNG stores chunk names as plain ASCII, so a search of the raw bytes is enough to show that no
  // EXIF chunk is left.
  EXPECT_EQ(bytes.find("eXIf"), std::string::npos);
}

TEST_F(Board, refusedImagesLeaveTheBoardAlone) {
  struct Case {
    const char* name;
    json::Value url;
    int code;
  };
  // Code 10 means the value is no acceptable data URL; code 8 means the URL was read but its bytes
  // are no acceptable PNG. "AAAA" decodes to three zero bytes, so it gets as far as 8. The last
  // case has 20,000,000 Base64 characters, which would decode to only 15,000,000 bytes: the limit
  // is on the length of the URL text, and the prefix takes it over.
  const Case cases[] = {
      {"three bytes that are no image", "data:image/png;base64,AAAA", 8},
      {"a JPEG behind the PNG prefix", json::Value(dataUrl(jpeg(3, 2, solid(3, 2, 0xff0000ff)))), 8},
      {"8193 pixels wide", json::Value(dataUrl(pngOf(8193, 1))), 8},
      {"another prefix", "data:image/jpeg;base64,AAAA", 10},
      {"white space in the Base64", "data:image/png;base64,AA AA", 10},
      {"not a string", 7, 10},
      {"over 20 MB", json::Value(std::string(np::pngDataUrlPrefix) + std::string(20'000'000, 'A')), 10},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codeOf(json::Object{{"png", c.url}}), c.code) << c.name;
    expectUntouched();
  }
  // The readable message is kept in the error's domain. The loop above compares codes, so the
  // wording is checked once here.
  auto written = np::write(json::Object{{"png", "data:image/png;base64,AAAA"}}, board);
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().domain,
            "Clipboard image is invalid or exceeds 20 MB, 8192 pixels per side or 16 million pixels.");
}

TEST_F(Board, imagesUpToSixteenMillionPixelsPass) {
  // 8192 x 1953 is 15,998,976 pixels, just under the limit, and one more row makes 16,007,168.
  // Both pictures have sides within 8192, so the pixel count alone decides between them.
  EXPECT_EQ(codeOf(json::Object{{"png", dataUrl(pngOf(8192, 1953))}}), 0);
  EXPECT_EQ(sizeOf(dataUrl(board.items().at(0).at(0).bytes)), (std::pair<std::uint64_t, std::uint64_t>{8192, 1953}));
  // A new board starts at change 0, which shows that the refused picture caused no write; the
  // fixture's board has just accepted one.
  MemoryPasteboard other{queue};
  auto over = np::write(json::Object{{"png", dataUrl(pngOf(8192, 1954))}}, other);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, 8);
  EXPECT_EQ(other.changeCount(), 0);
}

TEST_F(Board, layerCopiesAreCheckedBeforeTheBoardIsTouched) {
  // Builds a copy whose nodes, svg and text add up to exactly the given number of bytes. If nodes
  // and svg take 300 bytes, a total of 20,000,000 leaves 19,999,700 for the text. The total must
  // not be smaller than nodes and svg together, because the unsigned subtraction would wrap around
  // to a huge length.
  const auto withText = [](std::size_t textBytes) {
    auto payload = layerCopy(std::string(textBytes, 'x'));
    const auto used = payload["nodes"].get_string().size() + payload["svg"].get_string().size();
    payload["text"] = std::string(textBytes - used, 'x');
    return payload;
  };
  struct Case {
    const char* name;
    json::Object payload;
    int code;
  };
  auto notString = layerCopy();
  notString["svg"] = 1;
  // Code 5 is the total size, 4 a wrong set of keys or a value of the wrong type, and 1 an
  // envelope that fails validation. The accepted shapes are png alone, or nodes, svg and text
  // together with nothing else.
  const Case cases[] = {
      {"20,000,001 bytes in all", withText(20'000'001), 5},
      {"nodes and svg without text", json::Object{{"nodes", clipboardEnvelope()}, {"svg", ""}}, 4},
      {"png with text", json::Object{{"png", "data:image/png;base64,AAAA"}, {"text", "t"}}, 4},
      {"nothing", json::Object{}, 4},
      {"an extra key", [] { auto p = layerCopy(); p["html"] = ""; return p; }(), 4},
      {"svg not a string", notString, 4},
      {"an invalid envelope", json::Object{{"nodes", "{}"}, {"svg", ""}, {"text", ""}}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(codeOf(c.payload), c.code) << c.name;
    expectUntouched();
  }
  // Has to come after the loop: this write succeeds and changes the board, so expectUntouched
  // would fail from here on.
  EXPECT_EQ(codeOf(withText(20'000'000)), 0) << "exactly 20,000,000 bytes pass";
}

TEST_F(Board, aRefusedFinalWriteKeepsTheOldContent) {
  board.refuseNextWrite();
  auto written = np::write(layerCopy(), board);
  // A board that turns down the write is not an error: the result is ok and holds false, and the
  // earlier item and change count stay.
  ASSERT_TRUE(written.ok());
  EXPECT_FALSE(*written);
  expectUntouched();
}

TEST(NodePasteboardTest, validatesTheEnvelope) {
  // Builds an envelope that is right except for what the caller passes in, so that a case can
  // break one part at a time.
  const auto envelope = [](json::Value project, json::Value roots = json::Array{"a"}) {
    return json::serialize(json::Object{{"format", "zorla-clipboard"}, {"version", 1}, {"project", project}, {"roots", roots}});
  };
  const auto pages = [](json::Array list) { return json::Object{{"format", "tessaron-ui"}, {"pages", std::move(list)}}; };
  // The count form of the constructor: 1001 copies of one empty page.
  json::Array manyPages(1001, json::Object{{"nodes", json::Array{}}});
  struct Case {
    const char* name;
    std::string text;
    int code;
  };
  // Code 1 covers the envelope, its project, page list and roots; 2 covers what is inside a page,
  // such as missing nodes or a layer that is no object; 3 is too many layers. Layers are counted
  // over all pages: two pages of 10,000 pass, and one layer more is refused. The version cases are
  // written out as text because the helper above can only produce the integer 1; they show that
  // 1.0 counts as 1 while the string "1" does not.
  const Case cases[] = {
      {"two pages of 10,000 layers", clipboardEnvelope(2, 10'000), 0},
      {"an empty object", "{}", 1},
      {"a top-level array", "[]", 1},
      {"version 2", R"({"format":"zorla-clipboard","version":2,"project":{"format":"tessaron-ui","pages":[{"nodes":[]}]},"roots":["a"]})", 1},
      {"version as text", R"({"format":"zorla-clipboard","version":"1","project":{"format":"tessaron-ui","pages":[{"nodes":[]}]},"roots":["a"]})", 1},
      {"version 1.0", R"({"format":"zorla-clipboard","version":1.0,"project":{"format":"tessaron-ui","pages":[{"nodes":[]}]},"roots":["a"]})", 0},
      {"1001 pages", envelope(pages(manyPages)), 1},
      {"no pages", envelope(pages({})), 1},
      {"a page that is no object", envelope(pages({1})), 1},
      {"another project format", envelope(json::Object{{"format", "other"}, {"pages", json::Array{json::Object{}}}}), 1},
      {"no roots", envelope(pages({json::Object{{"nodes", json::Array{}}}}), json::Array{}), 1},
      {"a root that is no string", envelope(pages({json::Object{{"nodes", json::Array{}}}}), json::Array{1}), 1},
      {"a page without nodes", envelope(pages({json::Object{}})), 2},
      {"a layer that is no object", envelope(pages({json::Object{{"nodes", json::Array{1}}}})), 2},
      {"20,001 layers", [] {
         // Turns the first empty layer into two, which makes 20,001. This depends on layers being
         // serialised as "{}"; if none were found, replace would throw.
         auto text = clipboardEnvelope(2, 10'000);
         return text.replace(text.find("{}"), 2, "{},{}");
       }(), 3},
  };
  for (const auto& c : cases) {
    auto valid = np::validateNodes(c.text);
    EXPECT_EQ(valid ? 0 : valid.error().code, c.code) << c.name;
  }
  // Text that does not parse fails before the envelope checks, so the parser's error comes
  // through. "{}" does parse, and gets code 1 above.
  auto broken = np::validateNodes("{");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().domain, Error::jsonDomain) << "the JSON reader's own error";
}

TEST(NodePasteboardTest, rasterChecksTheDeclaredTypeAndTurnsImagesUpright) {
  const auto turned = ImageEncoder::tiff({3, 2, bytesOf(solid(3, 2, 0xff0000ff))}, 6);
  ASSERT_TRUE(turned.ok());
  auto upright = np::raster(*turned, np::tiff);
  ASSERT_TRUE(upright.ok());
  EXPECT_EQ(sizeOf(*upright), (std::pair<std::uint64_t, std::uint64_t>{2, 3}));
  EXPECT_FALSE(np::raster(*turned, np::png).ok()) << "a TIFF offered as PNG";

  // 9000 by 10 is only 90,000 pixels, so it is the side limit of 8192 that refuses this picture.
  // The buffer holds four bytes per pixel.
  const auto wide = ImageEncoder::tiff({9000, 10, std::vector<std::uint8_t>(9000 * 10 * 4, 0)}, 1);
  ASSERT_TRUE(wide.ok());
  auto refused = np::raster(*wide, np::tiff);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), np::error(np::invalidImage));

  const auto still = heic(6, 4, 0x336699ff);
  // The fixture may return no bytes for HEIC; these checks are then skipped and the rest of the
  // test still runs.
  if (!still.empty()) {
    EXPECT_EQ(sizeOf(np::raster(still, np::heic).value()), (std::pair<std::uint64_t, std::uint64_t>{6, 4}));
    EXPECT_FALSE(np::raster(still, np::png).ok());
  }
  const auto photo = jpeg(4, 4, solid(4, 4, 0x00ff00ff));
  EXPECT_EQ(sizeOf(np::raster(photo, np::jpeg).value()), (std::pair<std::uint64_t, std::uint64_t>{4, 4}));
  EXPECT_FALSE(np::raster(std::string(20'000'001, '\0'), np::png).ok());
}

}  // namespace
}  // namespace zorla
