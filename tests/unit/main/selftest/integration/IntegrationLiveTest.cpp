// The integration run's live-context helpers: reading the sidecar, checking
// an image record against the PNG it carries, and switching a window's
// sharing without the consent sheet.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "main/live/LiveContextFile.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/render/ImageEncoder.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using testing::TempFolder;

// Fills every channel with the same value. Four bytes per pixel make 84 bytes for 7 by 3, and the
// cast makes the multiplication run in size_t rather than int.
ImageEncoder::Rgba image(int width, int height) {
  return ImageEncoder::Rgba{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 0x80)};
}

// The sizes are JSON values rather than ints, so a case can state a size as text or as a fraction.
json::Object record(const std::string& bytes, json::Value width, json::Value height) {
  return json::Object{{"mime", "image/png"}, {"data", Base64::encode(bytes)}, {"width", width}, {"height", height}};
}

TEST(IntegrationLiveTest, anImageRecordCountsOnlyAsAStrictPngOfItsStatedSize) {
  const std::string png = *ImageEncoder::png(image(7, 3));
  const std::string jpeg = *ImageEncoder::jpeg(image(7, 3));
  std::string wrapped = Base64::encode(png);
  // The text still encodes the same PNG apart from the line break, so a decoder that skips white
  // space would accept it and the case would fail.
  wrapped.insert(8, "\n");
  struct Case {
    const char* name;
    std::function<json::Value()> value;
    bool valid;
  };
  // Each rejected case differs from a good record in a way its name tells. Sizes count by value,
  // so 7.0 passes for 7 while 3.5 is no size at all. The 20 bytes of the truncated PNG hold the
  // signature, the header chunk's length and type and the width, but end before the height.
  const Case cases[] = {
      {"a PNG of its stated size", [&] { return json::Value(record(png, 7, 3)); }, true},
      {"integral floating point sizes", [&] { return json::Value(record(png, 7.0, 3.0)); }, true},
      {"JPEG data", [&] { return json::Value(record(jpeg, 7, 3)); }, false},
      {"Base64 with a line break",
       [&] {
         auto r = record(png, 7, 3);
         r["data"] = wrapped;
         return json::Value(r);
       },
       false},
      {"width off by one", [&] { return json::Value(record(png, 8, 3)); }, false},
      {"height off by one", [&] { return json::Value(record(png, 7, 2)); }, false},
      {"height missing",
       [&] {
         auto r = record(png, 7, 3);
         r.erase("height");
         return json::Value(r);
       },
       false},
      {"height as text", [&] { return json::Value(record(png, 7, "3")); }, false},
      {"height not an integer", [&] { return json::Value(record(png, 7, 3.5)); }, false},
      {"no data", [&] { return json::Value(json::Object{{"width", 7}, {"height", 3}}); }, false},
      {"truncated PNG", [&] { return json::Value(record(png.substr(0, 20), 7, 3)); }, false},
      {"not an object", [&] { return json::Value(nullptr); }, false},
  };
  for (const auto& c : cases) {
    json::Value value = c.value();
    auto size = SelfTestRun::decodedPng(&value);
    if (c.valid) {
      // An assertion rather than an expectation, because the next line dereferences the result.
      ASSERT_TRUE(size) << c.name;
      EXPECT_EQ(*size, (std::pair{7, 3})) << c.name;
    } else {
      EXPECT_FALSE(size) << c.name;
    }
  }
  // A null pointer stands for a record that is not there, which is different from the JSON null in
  // the table, and gives no size either.
  EXPECT_FALSE(SelfTestRun::decodedPng(nullptr)) << "absent";
}

TEST(IntegrationLiveTest, theSidecarIsReadOnlyWhenItIsAJsonObject) {
  TempFolder dir;
  const auto project = dir.path() / "Board.ixa";
  const auto sidecar = LiveContextFile::url(project);
  EXPECT_FALSE(SelfTestRun::liveRecord(project)) << "missing";
  // In turn: JSON that breaks off, an array around an otherwise fitting object, and an empty file.
  // None may yield a record, and the second shows that parsing alone is not enough.
  for (const char* text : {"{\"format\":", "[{\"format\":\"zorla-live-context\"}]", ""}) {
    testing::writeFile(sidecar, text);
    EXPECT_FALSE(SelfTestRun::liveRecord(project)) << text;
  }
  testing::writeFile(sidecar, R"({"format":"zorla-live-context","dirty":true})");
  auto read = SelfTestRun::liveRecord(project);
  // Stops here if nothing was read, since the next line goes through the result.
  ASSERT_TRUE(read);
  EXPECT_EQ(read->at("dirty"), true);
}

TEST(IntegrationLiveTest, switchingSharingDirectlyShowsNoSheetRemovesTheSidecarAndAsksForAWholeSnapshot) {
  StudioFixture f;
  f.launch();
  TempFolder dir;
  const auto file =
      dir.write("Board.ixa", R"({"format":"tessaron-ui","version":2,"id":"doc-1","name":"Board","pages":[]})");
  ASSERT_TRUE(f.studio->openURL(file));
  // The project just opened is the last document in the list.
  DocumentWindow& w = *f.studio->documents().back();
  f.makeReady(w, StudioFixture::state("doc-1"));

  f.run->session(w, true);
  EXPECT_TRUE(w.session().shareLive);
  // As a publish would have left it.
  const auto sidecar = LiveContextFile::url(file);
  testing::writeFile(sidecar, "{}");
  // A key as if a snapshot had been sent, so that the check for an empty key below proves that
  // switching off cleared it.
  w.live().state().key = "k1";

  f.run->session(w, false);
  EXPECT_FALSE(w.session().shareLive);
  // symlink_status does not follow links, so even a link left dangling at this path would count as
  // still existing.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(sidecar)));
  EXPECT_EQ(w.live().state().key, "");

  // On again: the next tick asks the page for everything, not for changes
  // since the last key.
  w.live().state().key = "k2";
  // Drops earlier calls, so the loop below sees just what was asked after sharing came back on.
  f.webOf(w).calls().clear();
  f.run->session(w, true);
  // Moves the queue's own clock on by a second, so the tick comes without real waiting.
  f.queue.advance(std::chrono::seconds(1));
  bool asked = false;
  for (const auto& call : f.webOf(w).calls()) {
    // The page may get other scripts in the same second, which are passed over.
    if (call.body.find("'live-context'") == std::string::npos) continue;
    asked = true;
    EXPECT_EQ(call.arguments.at("previous"), "");
  }
  // Without this, the loop would pass even if the page had not been asked at all.
  EXPECT_TRUE(asked);
  // Checked last, so it covers switching on, off and on again.
  EXPECT_TRUE(f.sheets.shown.empty());
}

}  // namespace
}  // namespace zorla
