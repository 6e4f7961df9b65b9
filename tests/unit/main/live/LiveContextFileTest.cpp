/*
 * Checks the sidecar file that shares a window's live context, from its path to its contents. One
 * group of tests writes and removes real files in a temporary folder and looks at permissions,
 * leftovers and links. Another feeds page answers to the snapshot step, mostly by taking one valid
 * answer and spoiling a single member, and expects either a full record or nothing. The last group
 * turns raw pixels into a PNG and decodes it again to compare size and colours. The tests share no
 * state, so they can run in any order.
 */
#include "main/live/LiveContextFile.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <random>

#include "projectmodel/Base64.h"
#include "projectmodel/render/CairoRef.h"
#include "tests/support/PngImage.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

using testing::TempFolder;
using testing::modeOf;
using testing::readFile;

TEST(LiveContextFileTest, sidecarIsTheProjectPathWithItsSuffix) {
  // The suffix is added to the whole file name and does not replace the extension. The second case
  // is a name that starts with a dot, which path functions treat as having no extension at all.
  EXPECT_EQ(LiveContextFile::url("/tmp/x/a.ixa"), "/tmp/x/a.ixa.tessaron-live.json");
  EXPECT_EQ(LiveContextFile::url("/tmp/x/.ixa"), "/tmp/x/.ixa.tessaron-live.json");
}

TEST(LiveContextFileTest, writesPrivatelyUpToTheLimitAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const auto sidecar = dir / "a.ixa.tessaron-live.json";
  // Exactly at the limit is still accepted; one byte more, below, is refused.
  const std::string exact(LiveContextFile::limit, 'x');
  ASSERT_TRUE(LiveContextFile::write(exact, sidecar));
  EXPECT_EQ(std::filesystem::file_size(sidecar), LiveContextFile::limit);
  EXPECT_EQ(modeOf(sidecar), 0600u);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.ixa.tessaron-live.json"});

  // The size is refused without touching the sidecar already there: it keeps its length, and no
  // half-written file is left beside it.
  const auto over = LiveContextFile::write(std::string(LiveContextFile::limit + 1, 'y'), sidecar);
  ASSERT_FALSE(over);
  // The readable message is carried in the error's domain, with 1 as its code.
  EXPECT_EQ(over.error().domain, "Live editor context exceeds its size limit.");
  EXPECT_EQ(over.error().code, 1);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.ixa.tessaron-live.json"});
  EXPECT_EQ(std::filesystem::file_size(sidecar), LiveContextFile::limit) << "the old sidecar stays";
}

TEST(LiveContextFileTest, replacesALinkPlantedAtTheSidecarAndKeepsItsTarget) {
  TempFolder dir;
  const auto target = dir.write("victim.txt", "keep me");
  const auto sidecar = dir / "a.ixa.tessaron-live.json";
  // Opening this path for writing in the usual way would follow the link and overwrite the target.
  // The write has to put a new regular file in the link's place.
  std::filesystem::create_symlink(target, sidecar);
  ASSERT_TRUE(LiveContextFile::write("{}", sidecar));
  EXPECT_FALSE(std::filesystem::is_symlink(sidecar));
  EXPECT_EQ(readFile(sidecar), "{}");
  EXPECT_EQ(readFile(target), "keep me");
}

TEST(LiveContextFileTest, aMissingFolderFailsWithTheSystemErrorAndCreatesNothing) {
  TempFolder dir;
  // The parent folder is not created on demand; the system's own error is passed on to the caller.
  const auto result = LiveContextFile::write("{}", dir / "gone" / "a.ixa.tessaron-live.json");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().isPosix(ENOENT)) << result.error().localizedDescription();
  EXPECT_TRUE(dir.entries().empty());
}

TEST(LiveContextFileTest, removeDeletesTheSidecarNotTheProjectAndIgnoresAMissingOne) {
  TempFolder dir;
  const auto project = dir.write("a.ixa", "{}");
  dir.write("a.ixa.tessaron-live.json", "{}");
  // Takes the project's path and works out the sidecar itself, whereas write takes the sidecar's
  // path. Mixing up the two would look for a file with the suffix added twice.
  LiveContextFile::remove(project);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.ixa"});
  LiveContextFile::remove(project);
  EXPECT_EQ(dir.entries(), std::set<std::string>{"a.ixa"});
}

// A PNG header's Base64: enough for the signature check, never decoded further.
const std::string kPngData = Base64::encode(std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));

// Passes every check as it stands, so a case that alters one member tests that member's rule
// alone. It has no artwork, which is allowed, and one unknown member that must not reach the
// record.
json::Object goodAnswer() {
  return json::Object{{"key", "k1"},
                      {"documentId", "doc"},
                      {"documentName", "Board"},
                      {"pageId", "p1"},
                      {"pageName", "Page 1"},
                      {"selection", json::Array{"a", "b"}},
                      {"dirty", true},
                      {"viewport", json::Object{{"zoom", 1.5}, {"panX", -10}, {"panY", 20}}},
                      {"extra", "ignored"}};
}

json::Object goodArtwork() {
  return json::Object{{"data", kPngData}, {"width", 10}, {"height", 20}, {"scope", "selection"}};
}

TEST(LiveContextFileTest, snapshotBuildsTheRecordFromAValidAnswer) {
  auto answer = goodAnswer();
  answer["artwork"] = goodArtwork();
  auto snapshot = LiveContextFile::snapshot(answer, "doc");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(snapshot->key, "k1");
  // The key is handed back beside the record and is not part of it. The format, version, process
  // id and the artwork's type are added here, and "extra" is gone.
  const json::Object expected{
      {"format", "zorla-live-context"},
      {"version", 1},
      {"pid", static_cast<std::int64_t>(::getpid())},
      {"documentId", "doc"},
      {"documentName", "Board"},
      {"pageId", "p1"},
      {"pageName", "Page 1"},
      {"selection", json::Array{"a", "b"}},
      {"dirty", true},
      {"viewport", json::Object{{"zoom", 1.5}, {"panX", -10}, {"panY", 20}}},
      {"artwork", json::Object{{"mime", "image/png"}, {"width", 10}, {"height", 20}, {"scope", "selection"},
                               {"data", kPngData}}}};
  // Compared as text, so a difference in member order or in the way a number is written counts as
  // well.
  EXPECT_EQ(json::serialize(snapshot->record), json::serialize(expected));
}

TEST(LiveContextFileTest, snapshotChecksEveryRuleAndRejectsTheWholeAnswer) {
  using Edit = std::function<void(json::Object&)>;
  const std::string threeByte = "\xe2\x82\xac";  // one character, three UTF-8 bytes
  std::string id512, id513;
  // 170 characters of three bytes are 510, and "ab" makes 512 bytes in 172 characters. The
  // rejected id has 513 bytes but just 171 characters. The shorter one in characters fails, so the
  // limit is counted in UTF-8 bytes.
  for (int i = 0; i < 170; ++i) id512 += threeByte;
  id512 += "ab";
  for (int i = 0; i < 171; ++i) id513 += threeByte;
  json::Array ids5000, ids5001;
  for (int i = 0; i < 5000; ++i) ids5000.push_back(json::Value(std::to_string(i)));
  ids5001 = ids5000;
  ids5001.push_back("last");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Builds an edit that adds valid artwork with one member changed. A null value stands for
  // leaving the member out, so this helper cannot set a member to null.
  auto art = [](const char* key, json::Value v) -> Edit {
    return [key, v](json::Object& a) {
      auto artwork = goodArtwork();
      if (v.is_null()) artwork.erase(key); else artwork[key] = v;
      a["artwork"] = artwork;
    };
  };
  struct Case {
    const char* name;
    Edit edit;
    bool accepted;
  };
  // Limits are tried on both sides where it matters: 5000 and 5001 ids, 512 and 513 bytes, widths
  // 16384 and 16385. Artwork that is null or not an object counts as no artwork and is accepted,
  // but an artwork object with a bad member rejects the whole answer.
  const std::vector<Case> cases{
      {"empty key, names", [](json::Object& a) { a["key"] = ""; a["documentName"] = ""; a["pageName"] = ""; }, true},
      {"key not a string", [](json::Object& a) { a["key"] = 1; }, false},
      {"foreign document id", [](json::Object& a) { a["documentId"] = "other"; }, false},
      {"missing document id", [](json::Object& a) { a.erase("documentId"); }, false},
      {"document name of 4097 bytes", [](json::Object& a) { a["documentName"] = std::string(4097, 'n'); }, false},
      {"empty page id", [](json::Object& a) { a["pageId"] = ""; }, false},
      {"page id of 513 bytes", [](json::Object& a) { a["pageId"] = std::string(513, 'p'); }, false},
      {"page name not a string", [](json::Object& a) { a["pageName"] = nullptr; }, false},
      {"5000 selected ids", [&](json::Object& a) { a["selection"] = ids5000; }, true},
      {"5001 selected ids", [&](json::Object& a) { a["selection"] = ids5001; }, false},
      {"an id of 512 bytes", [&](json::Object& a) { a["selection"] = json::Array{json::Value(id512)}; }, true},
      {"an id of 513 bytes (171 characters)", [&](json::Object& a) { a["selection"] = json::Array{json::Value(id513)}; }, false},
      {"an empty id", [](json::Object& a) { a["selection"] = json::Array{""}; }, false},
      {"an id that is a number", [](json::Object& a) { a["selection"] = json::Array{1}; }, false},
      {"dirty as a number", [](json::Object& a) { a["dirty"] = 1; }, false},
      {"viewport without panY", [](json::Object& a) { a["viewport"].as_object().erase("panY"); }, false},
      {"NaN panY", [&](json::Object& a) { a["viewport"].as_object()["panY"] = nan; }, false},
      {"infinite zoom", [&](json::Object& a) { a["viewport"].as_object()["zoom"] = inf; }, false},
      {"zoom as a Boolean", [](json::Object& a) { a["viewport"].as_object()["zoom"] = true; }, false},
      {"null artwork", [](json::Object& a) { a["artwork"] = nullptr; }, true},
      {"artwork that is a string", [](json::Object& a) { a["artwork"] = "x"; }, true},
      {"page scope", art("scope", "page"), true},
      {"bad scope", art("scope", "layer"), false},
      {"missing scope", art("scope", nullptr), false},
      {"missing data", art("data", nullptr), false},
      {"width 0", art("width", 0), false},
      {"width 16384", art("width", 16384), true},
      {"width 16385", art("width", 16385), false},
      {"height 1.5", art("height", 1.5), false},
      {"data without the PNG signature", art("data", json::Value(Base64::encode("GIF89a-not-a-png"))), false},
      {"data that is only the signature", art("data", "iVBORw=="), true},
      {"short data that is not Base64", art("data", "iVBORw"), false},
      {"data with white space in the prefix", art("data", "iVBO Rw0KGgoAAAANS"), false},
  };
  for (const auto& c : cases) {
    auto answer = goodAnswer();
    c.edit(answer);
    auto snapshot = LiveContextFile::snapshot(answer, "doc");
    EXPECT_EQ(snapshot.has_value(), c.accepted) << c.name;
    // Accepted answers without an artwork object still get the member, as null, so the record has
    // the same shape each time.
    if (snapshot && !json::objectMember(answer, "artwork")) {
      EXPECT_TRUE(snapshot->record.at("artwork").is_null()) << c.name;
    }
  }
  // With all members missing, the result is an ordinary rejection and not an exception.
  EXPECT_FALSE(LiveContextFile::snapshot(json::Object{}, "doc"));
}

// `width` by `height` pixels, the left half red and the right half blue.
WebImage halves(int width, int height) {
  WebImage image{width, height, std::vector<std::uint32_t>(std::size_t(width) * std::size_t(height))};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.pixels[std::size_t(y) * width + x] = x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
  }
  return image;
}

TEST(LiveContextFileTest, pngScalesToAtMost1600WideAndEncodesAReadableImage) {
  struct Case {
    int width, height, expectedWidth, expectedHeight;
  };
  // 3200 wide is halved, giving 1000 for the height, and 1000 wide is left alone. For 4000 by 1
  // the factor is 0.4, which would bring the height to 0 when rounded, so it is held at 1.
  for (const Case& c : {Case{3200, 2000, 1600, 1000}, Case{1000, 1, 1000, 1}, Case{4000, 1, 1600, 1}}) {
    auto record = LiveContextFile::png(halves(c.width, c.height));
    ASSERT_TRUE(record) << c.width << "x" << c.height;
    EXPECT_EQ(record->at("mime"), "image/png");
    EXPECT_EQ(record->at("width"), c.expectedWidth);
    EXPECT_EQ(record->at("height"), c.expectedHeight);
    auto bytes = Base64::decode(record->at("data").as_string());
    ASSERT_TRUE(bytes);
    CairoSurface decoded = testing::decodePng(*bytes);
    ASSERT_EQ(cairo_surface_status(decoded.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(decoded.get()), c.expectedWidth);
    ASSERT_EQ(cairo_image_surface_get_height(decoded.get()), c.expectedHeight);
    // Just the first row is read, so the surface's stride does not matter. The pixels are one step
    // in from each edge, far from the middle, where scaling may blend the two colours.
    auto* pixels = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(decoded.get()));
    EXPECT_EQ(pixels[1], 0xFFFF0000u) << "left stays red";
    EXPECT_EQ(pixels[c.expectedWidth - 2], 0xFF0000FFu) << "right stays blue";
  }
}

TEST(LiveContextFileTest, pngGivesNothingForAnEmptyImageOrOnePastTheByteLimit) {
  EXPECT_FALSE(LiveContextFile::png(WebImage{}));
  // 2 by 2 needs four pixels and there are three. Trusting the stated size would read past the end
  // of the vector.
  EXPECT_FALSE(LiveContextFile::png(WebImage{2, 2, std::vector<std::uint32_t>(3)})) << "too few pixels";

  // Opaque noise does not compress: 1600 x 2500 pixels make a PNG well past 11 MB.
  WebImage noise{1600, 2500, std::vector<std::uint32_t>(1600u * 2500u)};
  // A fixed seed gives the same noise in each run, so the encoded size does not vary. At 1600 wide
  // the image is not scaled, which would smooth the noise and make it compress better.
  std::mt19937 random(7);
  // Three random bytes a pixel: 1600 x 2500 x 3 is 12,000,000 bytes of colour that the encoder can
  // hardly shrink.
  for (auto& p : noise.pixels) p = 0xFF000000u | (random() & 0xFFFFFFu);
  EXPECT_FALSE(LiveContextFile::png(noise));
  // Height and pixel count are cut together, as they have to agree. The 100 rows left hold about
  // 480,000 bytes of colour, far below the limit, so it was the size and not the noise that was
  // refused.
  noise.height = 100;
  noise.pixels.resize(1600u * 100u);
  EXPECT_TRUE(LiveContextFile::png(noise)) << "the same noise, small enough";
}

}  // namespace
}  // namespace zorla
