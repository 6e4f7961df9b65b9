// The importer plug-in as the indexing host sees it: loaded with dlopen and
// driven only through its exported factory and interface table.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ExtensionFixtures.h"
#include "extensions/importer/AttributeTable.h"
#include "extensions/importer/ImporterAbi.h"
#include "extensions/importer/PlugInManifest.h"
#include "projectmodel/Iso8601.h"

namespace zorla::importer {
namespace {

using testing::TempFolder;
using testing::project;
using testing::writeFile;

// Loads the plug-in once per process with dlopen and drives it through two exported functions: one
// makes instances, the other counts the live ones. An instance begins with a pointer to a table of
// functions, so each later call goes through that table. Imports write into an AttributeTable
// through the sink it hands out, and the tests then compare keys, values and order. References are
// counted by hand: a test must release what it created until the count is 0, because the live
// count belongs to the one loaded library and a leftover instance would upset later tests.
class PlugIn {
 public:
  PlugIn() {
    // RTLD_NOW resolves undefined functions at load, so a missing one fails here and not in the
    // middle of a test. RTLD_LOCAL keeps the plug-in's symbols out of later lookups by other
    // libraries.
    handle_ = dlopen(ZORLA_IMPORTER_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    // Throwing from the constructor means the destructor does not run, so dlclose never sees a
    // null handle.
    if (!handle_) throw std::runtime_error(dlerror());
    // dlsym yields an untyped address. The cast gives it the signature from the ABI header, which
    // must match what the plug-in was built with.
    factory = reinterpret_cast<ZorlaPlugInFactoryFunction>(dlsym(handle_, "ZorlaImporterFactory"));
    count = reinterpret_cast<ZorlaPlugInInstanceCountFunction>(dlsym(handle_, ZORLA_PLUGIN_INSTANCE_COUNT_SYMBOL));
  }
  ~PlugIn() { dlclose(handle_); }
  // A lookup through a handle also searches the libraries the plug-in depends on, so false means
  // that none of them offers the name either.
  bool hasSymbol(const char* name) const { return dlsym(handle_, name) != nullptr; }

  ZorlaPlugInFactoryFunction factory = nullptr;
  ZorlaPlugInInstanceCountFunction count = nullptr;

 private:
  void* handle_ = nullptr;
};

// The local static is loaded on the first call and closed at process exit, so function pointers
// and tables stay valid for all tests.
PlugIn& plugIn() {
  static PlugIn loaded;
  return loaded;
}

// The first word of an instance is the address of its table, hence the double dereference. It
// reads the instance's memory, so it must not be used after the final Release.
const ZorlaImporterInterface& vtable(void* instance) { return **static_cast<ZorlaImporterInterface**>(instance); }

// Instances are registered under the factory's id, not under the type or interface id.
std::uint32_t liveInstances() { return plugIn().count(&importerFactoryId); }

// Creates an instance, asks for the importer interface and drops the first
// reference, as the host does; the caller releases the importer.
void* importer() {
  void* instance = plugIn().factory(nullptr, &importerTypeId);
  if (!instance) return nullptr;
  void* out = nullptr;
  // The order matters: the query raises the count from 1 to 2 and the Release below brings it back
  // to 1, which is the caller's reference. Releasing first would free the instance before the
  // query. If the query fails, the Release frees the instance and the caller gets null.
  vtable(instance).QueryInterface(instance, importerInterfaceId, &out);
  vtable(instance).Release(instance);
  return out;
}

bool import(AttributeTable& table, const std::string& path) {
  void* instance = importer();
  EXPECT_NE(instance, nullptr);
  // The plug-in writes into the table through this sink, so the table has to outlive the import
  // call.
  ZorlaAttributeSink sink = table.sink();
  const bool ok = vtable(instance).ImporterImportData(instance, &sink, "application/x-zorla-project", path.c_str());
  // A count of 0 shows that the import kept no reference of its own, whether it succeeded or
  // failed.
  EXPECT_EQ(vtable(instance).Release(instance), 0u);
  return ok;
}

std::vector<std::string> textList(const AttributeTable& table, const char* key) {
  const auto* value = table.find(key);
  // An absent key and a value of another type both give the marker, so a mismatch shows as a
  // readable difference instead of an exception from std::get. An empty list stays distinct from a
  // missing one.
  if (!value || !std::holds_alternative<std::vector<std::string>>(*value)) return {"<missing>"};
  return std::get<std::vector<std::string>>(*value);
}

std::string text(const AttributeTable& table, const char* key) {
  const auto* value = table.find(key);
  // Same marker as in textList, so that an attribute holding an empty string is not taken for an
  // absent one.
  if (!value || !std::holds_alternative<std::string>(*value)) return "<missing>";
  return std::get<std::string>(*value);
}

TEST(ZorlaImporter, exportsOnlyTheFactoryAndTheInstanceCount) {
  EXPECT_TRUE(plugIn().hasSymbol("ZorlaImporterFactory"));
  EXPECT_TRUE(plugIn().hasSymbol(ZORLA_PLUGIN_INSTANCE_COUNT_SYMBOL));
  // This is the mangled form of a C++ function taking a sink pointer and a C string. Finding it
  // would mean that internal C++ functions are visible outside the library.
  EXPECT_FALSE(plugIn().hasSymbol("_Z19ZorlaImportMetadataP18ZorlaAttributeSinkPKc"));
  EXPECT_FALSE(plugIn().hasSymbol("GetMetadataForFile"));
}

TEST(ZorlaImporter, factoryMakesNothingForAForeignType) {
  const ZorlaUUIDBytes someOther{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  // The factory takes a type id only. The importer and base interface ids, which QueryInterface
  // accepts, are refused here just like an unrelated id.
  for (const ZorlaUUIDBytes& type : {importerInterfaceId, baseInterfaceId, importerFactoryId, someOther}) {
    EXPECT_EQ(plugIn().factory(nullptr, &type), nullptr);
    // Checked after each refusal, so an instance that was allocated and then not returned would
    // show at once.
    EXPECT_EQ(liveInstances(), 0u);
  }
  EXPECT_EQ(plugIn().factory(nullptr, nullptr), nullptr);
  EXPECT_EQ(liveInstances(), 0u);
}

TEST(ZorlaImporter, factoryInstanceStartsAtOneAndIsRegisteredUntilFreed) {
  void* instance = plugIn().factory(nullptr, &importerTypeId);
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(vtable(instance).reserved, nullptr);
  // The instance is registered by its creation alone, before any query or import.
  EXPECT_EQ(liveInstances(), 1u);
  void* second = plugIn().factory(nullptr, &importerTypeId);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, instance);
  // Every instance shares one table.
  EXPECT_EQ(&vtable(second), &vtable(instance));
  EXPECT_EQ(liveInstances(), 2u);

  // AddRef and Release both return the new count, so the steps here read 2, 1 and 0.
  EXPECT_EQ(vtable(instance).AddRef(instance), 2u);
  EXPECT_EQ(vtable(instance).Release(instance), 1u);
  // Dropping one of two references unregisters nothing; only the Release that reaches 0 does.
  EXPECT_EQ(liveInstances(), 2u);
  EXPECT_EQ(vtable(instance).Release(instance), 0u);
  // Freeing the first instance leaves the second registered and usable, although they share a
  // table.
  EXPECT_EQ(liveInstances(), 1u);
  EXPECT_EQ(vtable(second).Release(second), 0u);
  EXPECT_EQ(liveInstances(), 0u);
}

TEST(ZorlaImporter, queryInterfaceOffersTheImporterAndTheBaseInterface) {
  const ZorlaUUIDBytes someOther{{0x6E, 0xBC, 0x27, 0xC4, 0x89, 0x9C, 0x11, 0xD8, 0x84, 0xAE, 0, 3, 0x93, 0x67, 0x26, 0xFD}};
  struct Case {
    ZorlaUUIDBytes id;
    ZorlaStatus status;
    bool offered;
  };
  const Case cases[] = {
      {importerInterfaceId, ZORLA_S_OK, true},
      {baseInterfaceId, ZORLA_S_OK, true},
      {importerTypeId, ZORLA_E_NOINTERFACE, false},
      {importerFactoryId, ZORLA_E_NOINTERFACE, false},
      {someOther, ZORLA_E_NOINTERFACE, false},
  };
  // The cast compares the 32-bit pattern, so the check holds whether the status type is signed or
  // not.
  EXPECT_EQ(static_cast<std::uint32_t>(ZORLA_E_NOINTERFACE), 0x80000004u);
  for (const Case& c : cases) {
    SCOPED_TRACE(formatUuid(c.id));
    void* instance = plugIn().factory(nullptr, &importerTypeId);
    ASSERT_NE(instance, nullptr);
    // Starts as a non-null dummy, so a null afterwards proves that a refused query wrote to the
    // location instead of leaving it alone.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(vtable(instance).QueryInterface(instance, c.id, &out), c.status);
    if (c.offered) {
      // Both offered interfaces live at the same address as the instance, so either pointer can be
      // used to release it.
      EXPECT_EQ(out, instance);
      // The query took a reference: two releases free the instance.
      EXPECT_EQ(vtable(instance).Release(instance), 1u);
      EXPECT_EQ(vtable(instance).Release(instance), 0u);
    } else {
      EXPECT_EQ(out, nullptr);
      // No reference left behind: the one release frees it.
      EXPECT_EQ(vtable(instance).Release(instance), 0u);
    }
    EXPECT_EQ(liveInstances(), 0u);
  }
}

TEST(ZorlaImporter, queryInterfaceWithoutAnOutLocationTakesNoReference) {
  void* instance = plugIn().factory(nullptr, &importerTypeId);
  ASSERT_NE(instance, nullptr);
  // The call must fail before counting: with no place to put the pointer, nobody could release the
  // extra reference. The single Release below reaching 0 confirms it.
  EXPECT_EQ(vtable(instance).QueryInterface(instance, importerInterfaceId, nullptr), ZORLA_E_POINTER);
  EXPECT_EQ(vtable(instance).Release(instance), 0u);
  EXPECT_EQ(liveInstances(), 0u);
}

TEST(ZorlaImporter, referenceCountSurvivesConcurrentHolders) {
  void* instance = plugIn().factory(nullptr, &importerTypeId);
  ASSERT_NE(instance, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([instance] {
      // Eight threads make 160,000 pairs in all. The reference held by the test keeps the count at
      // 1 or more, so no Release in the loop can free the instance.
      for (int i = 0; i < 20000; ++i) {
        vtable(instance).AddRef(instance);
        vtable(instance).Release(instance);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Returns 2 only if the count came back to exactly 1. An update lost between threads would leave
  // another number here, or would have freed the instance early.
  EXPECT_EQ(vtable(instance).AddRef(instance), 2u);
  EXPECT_EQ(vtable(instance).Release(instance), 1u);
  EXPECT_EQ(vtable(instance).Release(instance), 0u);
  EXPECT_EQ(liveInstances(), 0u);
}

TEST(ZorlaImporter, writesTheAttributesInTableOrder) {
  TempFolder dir;
  // The layers repeat on purpose: "Logo" occurs on both pages and again as "logo", "Inter" is used
  // by two text layers, and "Serif" is set on a rectangle.
  const auto file = writeFile(dir / "Board.ixa", project(R"(
    "name":"Board","description":"Plan","updatedAt":"2024-05-01T10:20:30.125Z",
    "pages":[
      {"id":"p1","name":"Home","nodes":[
        {"id":"t","type":"text","name":"Greeting","text":"Hello","fontFamily":"Inter","x":0,"y":0,"width":10,"height":10},
        {"id":"r","type":"rectangle","name":"Logo","x":0,"y":0,"width":-1,"height":10}]},
      {"id":"p2","name":"About","nodes":[
        {"type":"text","name":"Logo","text":"World","fontFamily":"Inter"},
        {"type":"rectangle","name":"logo","fontFamily":"Serif"}]}])"));
  AttributeTable table;
  ASSERT_TRUE(import(table, file.string()));

  const std::vector<std::string> order{kMDItemTitle,         kMDItemDescription, kMDItemKeywords,
                                       kMDItemLayerNames,    kMDItemFonts,       kMDItemNumberOfPages,
                                       kMDItemCreator,       kMDItemContentModificationDate,
                                       kMDItemTextContent};
  // keys() follows the order of first writing, so this comparison checks the sequence as well as
  // the set.
  EXPECT_EQ(table.keys(), order);
  EXPECT_EQ(text(table, kMDItemTitle), "Board");
  EXPECT_EQ(text(table, kMDItemDescription), "Plan");
  EXPECT_EQ(textList(table, kMDItemKeywords), (std::vector<std::string>{"Home", "About"}));
  // Repeated names are dropped across pages, but case counts: "Logo" appears once and "logo" stays
  // beside it.
  EXPECT_EQ(textList(table, kMDItemLayerNames), (std::vector<std::string>{"Greeting", "Logo", "logo"}));
  // Only text layers contribute fonts, so the rectangle's "Serif" is left out.
  EXPECT_EQ(textList(table, kMDItemFonts), (std::vector<std::string>{"Inter"}));
  EXPECT_EQ(std::get<double>(*table.find(kMDItemNumberOfPages)), 2.0);
  EXPECT_EQ(text(table, kMDItemCreator), "Zorla");
  EXPECT_EQ(std::get<AttributeTable::Date>(*table.find(kMDItemContentModificationDate)),
            iso8601::parse("2024-05-01T10:20:30.125Z"));
  // Project name, description and page names come first, then the contents of the text layers in
  // page order.
  EXPECT_EQ(text(table, kMDItemTextContent), "Board\nPlan\nHome\nAbout\nHello\nWorld\n");
}

TEST(ZorlaImporter, writesOnlyWhatAProjectHasButAlwaysCountCreatorAndText) {
  struct Case {
    const char* name;
    std::string members;
    std::vector<std::string> keys;
    double pages;
    std::string text;
  };
  // Nameless pages are counted but give no keyword: three pages yield the number 3 and the single
  // keyword "Third". A date that cannot be parsed is left out without failing the import. The text
  // ends in a newline only when layer text follows the names: "Solo" stands alone, while "Notes"
  // and "x" become two finished lines.
  const Case cases[] = {
      {"nothing but pages without names",
       R"("name":"","description":"","pages":[{"id":"a","name":""},{"id":"b"},{"id":"c","name":"Third"}])",
       {kMDItemKeywords, kMDItemNumberOfPages, kMDItemCreator, kMDItemTextContent},
       3,
       "Third"},
      {"no pages at all, an unreadable date",
       R"("name":"Solo","updatedAt":"yesterday","pages":[])",
       {kMDItemTitle, kMDItemNumberOfPages, kMDItemCreator, kMDItemTextContent},
       0,
       "Solo"},
      {"empty everything", R"("pages":[])", {kMDItemNumberOfPages, kMDItemCreator, kMDItemTextContent}, 0, ""},
      {"description and layer text only",
       R"("description":"Notes","pages":[{"id":"a","nodes":[{"type":"text","text":"x"}]}])",
       {kMDItemDescription, kMDItemNumberOfPages, kMDItemCreator, kMDItemTextContent},
       1,
       "Notes\nx\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const auto file = writeFile(dir / "p.ixa", project(c.members));
    AttributeTable table;
    ASSERT_TRUE(import(table, file.string()));
    EXPECT_EQ(table.keys(), c.keys);
    EXPECT_EQ(std::get<double>(*table.find(kMDItemNumberOfPages)), c.pages);
    EXPECT_EQ(text(table, kMDItemCreator), "Zorla");
    EXPECT_EQ(text(table, kMDItemTextContent), c.text);
  }
}

TEST(ZorlaImporter, leavesOtherAttributesAloneAndRemovesNothing) {
  TempFolder dir;
  const auto file = writeFile(dir / "p.ixa", project(R"("name":"","pages":[{"id":"a","name":"One"}])"));
  AttributeTable table;
  table.set("kMDItemFSName", std::string("p.ixa"));
  table.set(kMDItemTitle, std::string("Set by someone else"));
  // A wrong number on purpose, to tell overwriting apart from keeping.
  table.set(kMDItemNumberOfPages, 99.0);
  ASSERT_TRUE(import(table, file.string()));
  // Overwriting the page count keeps its earlier third place, and keys not present before are
  // appended after it.
  EXPECT_EQ(table.keys(), (std::vector<std::string>{"kMDItemFSName", kMDItemTitle, kMDItemNumberOfPages,
                                                    kMDItemKeywords, kMDItemCreator, kMDItemTextContent}));
  EXPECT_EQ(text(table, "kMDItemFSName"), "p.ixa");
  // An empty name writes no title, so the earlier one stays.
  EXPECT_EQ(text(table, kMDItemTitle), "Set by someone else");
  EXPECT_EQ(std::get<double>(*table.find(kMDItemNumberOfPages)), 1.0);
}

TEST(ZorlaImporter, unreadableOrForeignFilesLeaveTheDictionaryUntouched) {
  TempFolder dir;
  const auto good = writeFile(dir / "good.ixa", project(R"("name":"Good","pages":[])"));
  // The link leads to a file that imports well, so its refusal can only come from being a link.
  ASSERT_EQ(::symlink(good.c_str(), (dir / "link.ixa").c_str()), 0);
  writeFile(dir / "notjson.ixa", "this is not JSON");
  writeFile(dir / "foreign.ixa", R"({"format":"other","version":1,"id":"x","pages":[]})");
  // The header is valid, but the only page is a number and not an object, which fails the whole
  // import.
  writeFile(dir / "badpages.ixa", project(R"("name":"Bad","pages":[1])"));
  ::mkdir((dir / "folder.ixa").c_str(), 0700);
  ::mkfifo((dir / "fifo.ixa").c_str(), 0600);
  {
    // 50,000,000 bytes: one over the limit, refused by its size alone.
    const auto big = writeFile(dir / "big.ixa", project(R"("name":"Big","pages":[])"));
    // Growing a file with truncate fills it with zero bytes after the valid project text.
    ASSERT_EQ(::truncate(big.c_str(), 50'000'000), 0);
  }
  // Nothing writes to the fifo, so an open that waits for a writer would hang the test here
  // instead of failing.
  for (const char* name : {"link.ixa", "notjson.ixa", "foreign.ixa", "badpages.ixa", "folder.ixa", "fifo.ixa",
                           "big.ixa", "missing.ixa"}) {
    SCOPED_TRACE(name);
    AttributeTable table;
    table.set("kMDItemFSName", std::string(name));
    // A full copy, so the comparison below catches changed values as well as added or removed
    // keys.
    const AttributeTable before = table;
    EXPECT_FALSE(import(table, (dir / name).string()));
    EXPECT_EQ(table, before);
  }
  AttributeTable table;
  // The control case: the same folder and the link's target import well, so the refusals above
  // come from the files themselves.
  EXPECT_TRUE(import(table, good.string()));
}

TEST(ZorlaImporter, importWithoutADictionaryOrPathFails) {
  void* instance = importer();
  ASSERT_NE(instance, nullptr);
  AttributeTable table;
  ZorlaAttributeSink sink = table.sink();
  // The null sink is tried with a path and the null path with a sink, so each check is reached on
  // its own.
  EXPECT_FALSE(vtable(instance).ImporterImportData(instance, nullptr, nullptr, "/tmp/x.ixa"));
  EXPECT_FALSE(vtable(instance).ImporterImportData(instance, &sink, nullptr, nullptr));
  EXPECT_EQ(vtable(instance).Release(instance), 0u);
  EXPECT_TRUE(table.entries().empty());
}

}  // namespace
}  // namespace zorla::importer
