// The host side of the importer: its attribute table, the plug-in manifest,
// the loader, and the zorla-index program end to end.
#include <gtest/gtest.h>

#include "ExtensionFixtures.h"
#include "extensions/importer/AttributeTable.h"
#include "extensions/importer/ImporterHost.h"
#include "extensions/importer/PlugInManifest.h"
#include "projectmodel/Iso8601.h"
#include "projectmodel/Json.h"

namespace zorla::importer {
namespace {

using testing::TempFolder;
using testing::project;
using testing::writeFile;

// Tests the importer's host side from its parts up to the whole: the attribute table and the
// manifest parser alone, then ImporterHost with the built plug-in, then the zorla-index program as
// its own process. The parts meet in the later tests, where a manifest leads the host to a library
// and a factory, an import fills an attribute table, and the program prints the attributes as
// JSON. Temporary folders hold the project files and manifests, so the tests share no files they
// write.
TEST(AttributeTable, keepsFirstInsertionOrderAndReplacesInPlace) {
  AttributeTable table;
  table.set("b", std::string("one"));
  table.set("a", 2.0);
  table.set("b", std::vector<std::string>{"x", "y"});
  table.set("c", AttributeTable::Date(std::chrono::milliseconds(1714558830125)));
  // "b" was set twice: it keeps its first place, while its value changes from a text to a list.
  EXPECT_EQ(table.keys(), (std::vector<std::string>{"b", "a", "c"}));
  // 1714558830125 ms is 1714558830 s, or 2024-05-01T10:20:30Z, and the 125 ms left over become
  // .125. The whole number 2.0 prints as 2.
  EXPECT_EQ(json::serialize(table.toJson()),
            R"({"b":["x","y"],"a":2,"c":"2024-05-01T10:20:30.125Z"})");
}

TEST(AttributeTable, printsOnlyValidJson) {
  AttributeTable table;
  // The literal is split because a hex escape takes in every hex digit that follows: without the
  // split, the e of "end" would join \xfe.
  table.set("text", std::string("ok\xff\xfe" "end"));
  table.set("list", std::vector<std::string>{"\xc3", "fine"});
  table.set("half", 1.5);
  table.set("nan", std::nan(""));
  // Each invalid byte becomes one U+FFFD, written EF BF BD in UTF-8, so ff fe gives two and the
  // lone lead byte c3 gives one. JSON has no NaN, so that value turns into null.
  EXPECT_EQ(json::serialize(table.toJson()),
            "{\"text\":\"ok\xEF\xBF\xBD\xEF\xBF\xBD" "end\",\"list\":[\"\xEF\xBF\xBD\",\"fine\"],"
            "\"half\":1.5E0,\"nan\":null}");
}

TEST(AttributeTable, sinkCallbacksWriteIntoTheTable) {
  AttributeTable table;
  ZorlaAttributeSink sink = table.sink();
  // The zero byte in the middle shows that the length of 3 decides where the text ends, not a
  // terminator.
  const char raw[] = {'a', '\0', 'b'};
  sink.setText(sink.context, "t", {raw, sizeof raw});
  const ZorlaText items[] = {{"p", 1}, {"qq", 2}};
  sink.setTextList(sink.context, "l", items, 2);
  sink.setNumber(sink.context, "n", 3);
  sink.setDate(sink.context, "d", 0);
  // A null key must be ignored, which is why four keys are expected after five calls.
  sink.setText(sink.context, nullptr, {"ignored", 7});
  EXPECT_EQ(table.keys(), (std::vector<std::string>{"t", "l", "n", "d"}));
  EXPECT_EQ(std::get<std::string>(*table.find("t")), std::string(raw, sizeof raw));
  EXPECT_EQ(std::get<std::vector<std::string>>(*table.find("l")), (std::vector<std::string>{"p", "qq"}));
  EXPECT_EQ(std::get<AttributeTable::Date>(*table.find("d")), AttributeTable::Date{});
}

// The factory id is in lower case under "factories" and in upper case under "types", so a lookup
// that compared the raw text would not connect the two.
constexpr const char* kManifest = R"({
  "format": "zorla-plugin", "version": 1, "identifier": "com.example.importer",
  "library": "plug.so",
  "factories": {"84c7168f-3e2f-4912-bc78-e60f2e3b69a3": "MakeIt"},
  "types": {"8B08C4BF-415B-11D8-B3F9-0003936726FC": ["84C7168F-3E2F-4912-BC78-E60F2E3B69A3"]},
  "contentTypes": ["application/x-zorla-project"]})";

// The lookup goes from the type id to a factory id and on to its function name. An id that is not
// registered as a type gives no factory.
TEST(PlugInManifest, findsTheFactoryRegisteredForATypeInEitherCase) {
  auto manifest = PlugInManifest::parse(kManifest);
  ASSERT_TRUE(manifest.ok());
  EXPECT_EQ(manifest->library, "plug.so");
  auto factory = manifest->factoryFor(importerTypeId);
  ASSERT_TRUE(factory);
  EXPECT_TRUE(factory->first == importerFactoryId);
  EXPECT_EQ(factory->second, "MakeIt");
  EXPECT_FALSE(manifest->factoryFor(importerInterfaceId));
  EXPECT_EQ(formatUuid(importerTypeId), "8B08C4BF-415B-11D8-B3F9-0003936726FC");
}

TEST(PlugInManifest, refusesAnythingButAPlainLibraryNameAndWellFormedIds) {
  const std::string base = kManifest;
  // Replaces the first match only. `from` must occur in kManifest, because replace throws
  // out_of_range when find returns npos.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = base;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // Most rows spoil one point of a valid manifest. The last one adds maxBytes spaces, which JSON
  // allows at the end, so its size is the only reason to refuse it.
  const std::string cases[] = {
      with("\"plug.so\"", "\"../plug.so\""),
      with("\"plug.so\"", "\"/usr/lib/plug.so\""),
      with("\"plug.so\"", "\"..\""),
      with("\"plug.so\"", "\"\""),
      with("\"MakeIt\"", "\"Make It\""),
      with("\"MakeIt\"", "\"1Make\""),
      with("84c7168f-3e2f-4912-bc78-e60f2e3b69a3\"", "84c7168f-3e2f-4912-bc78-e60f2e3b69a\""),
      with("8B08C4BF-415B", "8B08C4BF+415B"),
      with("[\"84C7168F", "[7, \"84C7168F"),
      with("\"version\": 1", "\"version\": 2"),
      with("\"zorla-plugin\"", "\"other\""),
      with("\"identifier\": \"com.example.importer\",", ""),
      "[]",
      "not json",
      base + std::string(PlugInManifest::maxBytes, ' '),
  };
  for (const std::string& text : cases) {
    // Cut to 200 characters so that the oversized case does not flood a failure report.
    SCOPED_TRACE(text.substr(0, 200));
    auto manifest = PlugInManifest::parse(text);
    ASSERT_FALSE(manifest.ok());
    EXPECT_EQ(manifest.error(), PlugInManifest::invalidError());
  }
}

TEST(ImporterHost, importsThroughTheBuiltManifestAndLeavesNoInstance) {
  TempFolder dir;
  const auto file = writeFile(dir / "Board.ixa", project(R"("name":"Board","pages":[{"id":"p","name":"Home"}])"));
  auto host = ImporterHost::load(ZORLA_IMPORTER_MANIFEST);
  ASSERT_TRUE(host.ok()) << host.error().localizedDescription() << " " << host.error().detail;
  AttributeTable table;
  auto imported = (*host)->importFile(table, file.string(), projectContentType);
  ASSERT_TRUE(imported.ok());
  EXPECT_TRUE(*imported);
  EXPECT_EQ(std::get<std::string>(*table.find(kMDItemTitle)), "Board");
  // The host must hold no plug-in instance once an import is over, and the same is checked below
  // after a refused file.
  EXPECT_EQ((*host)->liveInstances(), 0u);

  AttributeTable untouched;
  auto refused = (*host)->importFile(untouched, (dir / "missing.ixa").string(), projectContentType);
  // Two levels of result: the call itself succeeds, and the false inside it says that the file was
  // not imported. The table must then stay empty.
  ASSERT_TRUE(refused.ok());
  EXPECT_FALSE(*refused);
  EXPECT_TRUE(untouched.entries().empty());
  EXPECT_EQ((*host)->liveInstances(), 0u);
}

TEST(ImporterHost, reportsAManifestWhoseLibraryOrFactoryIsMissing) {
  TempFolder dir;
  writeFile(dir / "nolib.json", kManifest);
  // The manifest is well formed, but the folder holds no plug.so yet, so loading gets past the
  // parser and stops at the library.
  auto missingLibrary = ImporterHost::load(dir / "nolib.json");
  ASSERT_FALSE(missingLibrary.ok());
  EXPECT_EQ(missingLibrary.error(), ImporterHost::loadError(""));
  EXPECT_NE(missingLibrary.error().detail, "");

  // The real plug-in exports no function of that name.
  std::filesystem::copy_file(ZORLA_IMPORTER_PLUGIN, dir / "plug.so");
  // The same manifest now finds its library, so the failure moves on to the missing MakeIt
  // function.
  auto missingFactory = ImporterHost::load(dir / "nolib.json");
  ASSERT_FALSE(missingFactory.ok());
  EXPECT_EQ(missingFactory.error(), ImporterHost::loadError(""));

  EXPECT_FALSE(ImporterHost::load(dir / "absent.json").ok());
}

TEST(ZorlaIndex, printsTheAttributesAsOneJsonObject) {
  TempFolder dir;
  const auto file = writeFile(dir / "Board.ixa", project(R"(
    "name":"Board","description":"Plan","pages":[
      {"id":"p1","name":"Home","nodes":[{"type":"text","name":"Title","text":"Hello","fontFamily":"Inter"}]},
      {"id":"p2","name":"About"}])"));
  auto run = testing::runProgram({ZORLA_INDEX_PROGRAM, file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  // The first newline is also the last character, so the output is exactly one line. Line breaks
  // inside the text content appear as the escape \n.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
  // The text content joins the project name, the description, the page names and the layer's text
  // "Hello", each followed by a line break. The layer's name "Title" appears only among the layer
  // names.
  EXPECT_EQ(run.out,
            R"({"kMDItemTitle":"Board","kMDItemDescription":"Plan","kMDItemKeywords":["Home","About"],)"
            R"("kMDItemLayerNames":["Title"],"kMDItemFonts":["Inter"],"kMDItemNumberOfPages":2,)"
            R"("kMDItemCreator":"Zorla","kMDItemTextContent":"Board\nPlan\nHome\nAbout\nHello\n"})"
            "\n");
}

TEST(ZorlaIndex, exitStatusTellsUsageAndUnreadableFilesApart) {
  TempFolder dir;
  writeFile(dir / "bad.ixa", "{}");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 covers a missing or extra operand, an unknown option and a manifest that cannot be
  // loaded, while 1 means the project file itself was refused. In the row with a missing manifest
  // the project is bad too, so 2 takes precedence.
  const Case cases[] = {
      {{ZORLA_INDEX_PROGRAM}, 2},
      {{ZORLA_INDEX_PROGRAM, "--bogus", (dir / "bad.ixa").string()}, 2},
      {{ZORLA_INDEX_PROGRAM, (dir / "bad.ixa").string(), (dir / "bad.ixa").string()}, 2},
      {{ZORLA_INDEX_PROGRAM, "--manifest", (dir / "none.json").string(), (dir / "bad.ixa").string()}, 2},
      {{ZORLA_INDEX_PROGRAM, (dir / "bad.ixa").string()}, 1},
      {{ZORLA_INDEX_PROGRAM, "--manifest", ZORLA_IMPORTER_MANIFEST, "--", (dir / "bad.ixa").string()}, 1},
  };
  for (const Case& c : cases) {
    auto run = testing::runProgram(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back() << ": " << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err, "");
  }
}

}  // namespace
}  // namespace zorla::importer
