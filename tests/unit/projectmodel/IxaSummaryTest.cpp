/*
 * Checks the digest drawn from a project: title, details, page and layer names, fonts, text and a
 * layer count. The first test reads a real file; the others build projects in memory, which makes
 * odd names and very long lists easy to supply. The lists are bounded, and layer names and fonts
 * drop repeats while keeping first-seen order. The count covers each layer, whether or not it
 * added anything to a list.
 */
#include "projectmodel/IxaSummary.h"

#include <gtest/gtest.h>

#include <string>

#include "support/JsonText.h"

namespace zorla {
namespace {

using testing::object;

json::Object textLayer(std::string_view text, std::string_view extra = "") {
  json::Object o = object(std::string(R"({"type":"text")") + std::string(extra) + "}");
  // Set on the object and not pasted into the JSON, so control characters and quotes need no
  // escaping. The extra text is pasted and must begin with a comma.
  o["text"] = text;
  return o;
}

IxaProject projectWithLayers(std::vector<json::Object> layers) {
  IxaProject p;
  p.pages.push_back(IxaPage{"p1", "Page", std::move(layers), std::nullopt});
  return p;
}

TEST(IxaSummary, readsAProjectFileEndToEnd) {
  auto project = IxaProject::parse(R"({"format":"tessaron-ui","version":2,"id":"x","name":"Plan",
    "description":"About","pages":[
      {"name":"Home","nodes":[
        {"type":"text","name":"Title","text":"Hello","fontFamily":"Inter","x":0,"y":0,"width":-1,"height":1},
        {"type":"rectangle","name":"Box","fontFamily":"Ignored","text":"ignored"}]},
      {"name":"","nodes":[{"type":"group","name":"Title"}]},
      {"name":"Home","nodes":"not an array"}]})");
  ASSERT_TRUE(project.ok());
  const IxaSummary s = project->summary();
  EXPECT_EQ(s.title, "Plan");
  EXPECT_EQ(s.details, "About");
  // Page names may repeat, but an empty one is left out.
  EXPECT_EQ(s.pages, (std::vector<std::string>{"Home", "Home"}));
  // The group named Title on the second page adds no second entry, as layer names are kept
  // distinct across pages.
  EXPECT_EQ(s.layers, (std::vector<std::string>{"Title", "Box"}));
  EXPECT_EQ(s.fonts, (std::vector<std::string>{"Inter"}));
  EXPECT_EQ(s.text, "Hello\n");
  // Layers that are not valid nodes still count.
  EXPECT_EQ(s.layerCount, 3u);
}

TEST(IxaSummary, pageNamesComeFromTheFirstListLimitPages) {
  IxaProject p;
  for (std::size_t i = 0; i < 1100; ++i) {
    // The nameless first page adds no entry but still uses one of the pages looked at, so the list
    // ends one short of the limit, at P1023.
    p.pages.push_back(IxaPage{"", i == 0 ? "" : "P" + std::to_string(i), {}, std::nullopt});
  }
  const IxaSummary s(p);
  ASSERT_EQ(s.pages.size(), IxaProject::listLimit - 1);
  EXPECT_EQ(s.pages.front(), "P1");
  EXPECT_EQ(s.pages.back(), "P1023");
}

TEST(IxaSummary, layerNamesAreDistinctUnderCanonicalEquivalenceOnly) {
  std::vector<json::Object> layers;
  for (const char* name : {"Logo", "Logo", "logo", "caf\u00e9", "cafe\u0301", "\x01\x02", "\x03", ""}) {
    json::Object o;
    o["name"] = name;
    layers.push_back(std::move(o));
  }
  layers.push_back(object(R"({"name":5})"));
  const IxaSummary s(projectWithLayers(std::move(layers)));
  // A name of control characters alone gives one empty entry; an empty name gives none.
  EXPECT_EQ(s.layers, (std::vector<std::string>{"Logo", "logo", "caf\u00e9", ""}));
  EXPECT_EQ(s.layerCount, 9u);
}

TEST(IxaSummary, layerNamesAreCutAndStopAtTheListLimit) {
  std::vector<json::Object> layers;
  json::Object longName;
  longName["name"] = std::string(600, 'n');
  layers.push_back(longName);
  for (std::size_t i = 0; i < 1500; ++i) {
    json::Object o;
    o["name"] = "L" + std::to_string(i);
    layers.push_back(std::move(o));
  }
  const IxaSummary s(projectWithLayers(std::move(layers)));
  // The long name takes the first place and L0 to L1022 take the other 1023. The count goes on
  // past the full list: 1 + 1500 layers.
  ASSERT_EQ(s.layers.size(), IxaProject::listLimit);
  EXPECT_EQ(s.layers.front(), std::string(512, 'n'));
  EXPECT_EQ(s.layers.back(), "L1022");
  EXPECT_EQ(s.layerCount, 1501u);
}

TEST(IxaSummary, fontsComeFromTextLayersOnlyAndAreBounded) {
  std::vector<json::Object> layers;
  layers.push_back(textLayer("a"));  // no family
  layers.push_back(object(R"({"type":"rectangle","fontFamily":"Rect Font"})"));
  // The type is matched by exact case, so Text is not a text layer and its font is ignored.
  layers.push_back(object(R"({"type":"Text","fontFamily":"Wrong Case"})"));
  layers.push_back(textLayer("b", R"(,"fontFamily":"")"));
  json::Object longFamily = textLayer("c");
  longFamily["fontFamily"] = std::string(200, 'f');
  layers.push_back(longFamily);
  for (int i = 0; i < 70; ++i) {
    json::Object o = textLayer("");
    // 70 layers give 68 different names, since F0 and F1 come round again.
    o["fontFamily"] = "F" + std::to_string(i % 68);
    layers.push_back(std::move(o));
  }
  const IxaSummary s(projectWithLayers(std::move(layers)));
  // The cut-down long name and F0 to F62 make 64 entries. The missing, empty, rectangle and
  // wrong-case families take up no places.
  ASSERT_EQ(s.fonts.size(), IxaSummary::fontLimit);
  EXPECT_EQ(s.fonts[0], std::string(IxaSummary::fontNameLimit, 'f'));
  EXPECT_EQ(s.fonts[1], "F0");
  EXPECT_EQ(s.fonts.back(), "F62");
}

TEST(IxaSummary, textPiecesEndWithLineFeedsAndStopAtTheBudget) {
  {
    // An empty text adds nothing at all, not even a line feed, so the second layer leaves no
    // trace.
    const IxaSummary s(projectWithLayers({textLayer("A"), textLayer(""), textLayer("B"), textLayer("\x07")}));
    // A piece cleaned down to nothing still adds its line feed.
    EXPECT_EQ(s.text, "A\nB\n\n");
  }
  {
    const IxaSummary s(projectWithLayers({textLayer(std::string(300000, 'x')), textLayer("later")}));
    // The line feed is added even after a piece that was cut at the limit, so the result is one
    // byte longer than the limit.
    EXPECT_EQ(s.text, std::string(IxaProject::textLimit, 'x') + "\n");
  }
  {
    // The budget counts bytes but cuts by scalars, so a multi-byte piece may
    // pass it; after that nothing is added.
    const std::string e = "\u00e9";
    std::string accents;
    for (int i = 0; i < 20; ++i) accents += e;
    // The first piece and its line feed take 255,991 bytes. Nine accents are then let in, though
    // at two bytes each they take 18, and nothing is left for the last layer.
    const IxaSummary s(projectWithLayers(
        {textLayer(std::string(255990, 'x')), textLayer(accents), textLayer("later")}));
    std::string nine;
    for (int i = 0; i < 9; ++i) nine += e;
    EXPECT_EQ(s.text, std::string(255990, 'x') + "\n" + nine + "\n");
  }
}

TEST(IxaSummary, textSpansPagesInOrder) {
  IxaProject p = projectWithLayers({textLayer("one")});
  p.pages.push_back(IxaPage{"p2", "", {textLayer("two")}, std::nullopt});
  EXPECT_EQ(IxaSummary(p).text, "one\ntwo\n");
}

}  // namespace
}  // namespace zorla
