/*
 * Runs the font registry against real fontconfig with font files placed in a temporary folder.
 * Fonts reach it in two ways: from the configured folders, read by rebuild() or noticed by folder
 * watching, and from single files registered for this process. The tests read the result through
 * families() and members(), and count the calls to an observer. Watching needs the GLib main
 * context to turn, which spin() does; each test calls rebuild() before it looks at the lists.
 */
#include "platform/app/FontconfigRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>

#include "main/fonts/FontFaces.h"
#include "tests/support/ProbeFont.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// A private fontconfig configuration: one folder of our own, the user font
// folder under a private data folder (named as such: prefix="xdg" would add
// the system's data folders too), a private cache. Every test runs in a
// process of its own, so the environment is set before fontconfig loads.
class PrivateFonts : public ::testing::Test {
 protected:
  // The registry member is constructed before SetUp runs, so the tests call rebuild() once the
  // folders and variables are in place. The data folder is created without its fonts subfolder,
  // because one test needs to see that appear later.
  void SetUp() override {
    fs::create_directories(fonts());
    fs::create_directories(tmp / "data");
    testing::writeFile(tmp / "fonts.conf",
                       "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + fonts().string() +
                           "</dir><dir>" + (tmp / "data" / "fonts").string() + "</dir><cachedir>" + (tmp / "cache").string() +
                           "</cachedir></fontconfig>\n");
    ::setenv("FONTCONFIG_FILE", (tmp / "fonts.conf").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (tmp / "data").c_str(), 1);
  }
  fs::path fonts() const { return tmp / "fonts"; }
  void copy(const char* name, std::string as = "") {
    fs::copy_file(fs::path(testing::kDejaVuFolder) / name, fonts() / (as.empty() ? name : as));
  }
  // The names are held in a local so that both iterators come from the same container.
  bool lists(const std::string& family) {
    auto names = registry.families();
    return std::find(names.begin(), names.end(), family) != names.end();
  }

  // Declared before the registry and so destroyed after it: the folder object outlives the
  // registry that reads from it.
  TempFolder tmp;
  FontconfigRegistry registry;
};

TEST_F(PrivateFonts, facesOfAFamilyByWeightAndItalicWithoutCondensedOrRepeatedFaces) {
  for (const char* name : {"DejaVuSans-ExtraLight.ttf", "DejaVuSans.ttf", "DejaVuSans-Oblique.ttf",
                           "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf", "DejaVuSansCondensed.ttf",
                           "DejaVuSansCondensed-Bold.ttf", "DejaVuSerif.ttf"}) {
    copy(name);
  }
  // The same face in a second file, which must not give a second "Book" entry. Of the nine files,
  // two condensed ones, the serif and this copy drop out, leaving the five faces expected below.
  copy("DejaVuSans.ttf", "Book copy.ttf");
  registry.rebuild();

  struct Face {
    const char* label;
    const char* postscript;
    int weight;
    bool italic;
  };
  const Face expected[] = {
      {"ExtraLight", "DejaVuSans-ExtraLight", 200, false}, {"Book", "DejaVuSans", 400, false},
      {"Oblique", "DejaVuSans-Oblique", 400, true},        {"Bold", "DejaVuSans-Bold", 700, false},
      {"Bold Oblique", "DejaVuSans-BoldOblique", 700, true},
  };
  auto faces = FontFaces::records(registry.members("DejaVu Sans"));
  // Stops the test on a different count, so the loop cannot index past the end of the expected
  // array.
  ASSERT_EQ(faces.size(), std::size(expected)) << json::serialize(faces);
  for (std::size_t i = 0; i < faces.size(); ++i) {
    const auto& face = faces[i].as_object();
    EXPECT_EQ(face.at("label"), expected[i].label) << i;
    EXPECT_EQ(face.at("postscript"), expected[i].postscript) << i;
    EXPECT_EQ(face.at("weight"), expected[i].weight) << i;
    EXPECT_EQ(face.at("italic"), expected[i].italic) << i;
  }

  // Only the very name counts: no pattern syntax, no folding of case or spaces.
  for (const char* other : {"DejaVu Sans:bold", "DejaVu Sans:weight=200", "dejavu sans", "DejaVuSans", "Missing", ""}) {
    EXPECT_TRUE(registry.members(other).empty()) << other;
  }
  // Shows that the serif file was loaded, so it is missing from the faces above because of its
  // family and not because it was never read.
  ASSERT_EQ(registry.members("DejaVu Serif").size(), 1u);
}

// The integration run's probe, made from the font the editor bundle ships:
// fontconfig must see the new family only, or the run's missing-font checks
// would find "Caveat" installed instead.
TEST_F(PrivateFonts, shippedFixtureRenamedRegistersOnlyTheProbeFamily) {
  registry.rebuild();
  auto fixture = testing::readFile(fs::path(ZORLA_SOURCE_DIR) / "editor" / ProbeFont::kFixture);
  // Written beside the configured font folders and not inside them, so only the registration below
  // can make it known.
  auto probe = testing::writeFile(tmp / "Probe.ttf", ProbeFont::renamed(fixture));
  auto before = registry.families();
  ASSERT_TRUE(registry.registerProcessFont(probe));
  auto after = registry.families();
  // set_difference needs both ranges sorted, and the order of families() is not relied on.
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  std::vector<std::string> added;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
  EXPECT_EQ(added, std::vector<std::string>{"Qorvin"});
  auto members = registry.members("Qorvin");
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].postscript, "Qorvin-Regular");
  ASSERT_TRUE(registry.unregisterProcessFont(probe));
  EXPECT_FALSE(lists("Qorvin"));
}

// Both files hold the same font, so the family has to stay listed until the last of them is
// unregistered.
TEST_F(PrivateFonts, processFontsComeAndGoAndOutliveARebuild) {
  copy("DejaVuSerif.ttf");
  registry.rebuild();
  int changes = 0;
  registry.observe([&] { ++changes; });
  auto probe = testing::writeProbeFont(tmp / "Probe.ttf");
  auto other = testing::writeProbeFont(tmp / "Other.ttf");
  ASSERT_FALSE(lists("Qorvin Sans"));

  ASSERT_TRUE(registry.registerProcessFont(probe));
  EXPECT_TRUE(lists("Qorvin Sans"));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(registry.registerProcessFont(probe).error().domain, "The font file is already registered.");
  ASSERT_TRUE(registry.registerProcessFont(other));
  // Reloading the configured folders must not lose the fonts registered for this process.
  registry.rebuild();
  const auto members = registry.members("Qorvin Sans");
  ASSERT_EQ(members.size(), 1u) << "one face, whichever file holds it";
  // Either file may supply the face, so the test accepts both.
  EXPECT_TRUE(members[0].file == probe || members[0].file == other) << members[0].file;
  EXPECT_EQ(members[0].index, 0);

  ASSERT_TRUE(registry.unregisterProcessFont(probe));
  EXPECT_TRUE(lists("Qorvin Sans")) << "the other copy stays registered";
  ASSERT_TRUE(registry.unregisterProcessFont(other));
  EXPECT_FALSE(lists("Qorvin Sans"));
  EXPECT_TRUE(lists("DejaVu Serif"));
  // One for each of the two registrations and two removals that succeeded; the refused duplicate
  // and the rebuild leave no extra count.
  EXPECT_EQ(changes, 4);
  EXPECT_EQ(registry.unregisterProcessFont(other).error().domain, "The font file is not registered.");

  // A file that is not a font and one that does not exist give the same error, and neither
  // notifies the observer.
  auto notFont = testing::writeFile(tmp / "Not a font.ttf", "plain text");
  EXPECT_EQ(registry.registerProcessFont(notFont).error().domain, "The font file could not be registered.");
  EXPECT_EQ(registry.registerProcessFont(tmp / "Missing.ttf").error().domain, "The font file could not be registered.");
  EXPECT_EQ(changes, 4);
}

// Runs the default main context until `condition` holds or `patience` passes.
template <typename Condition>
bool spin(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(2)) {
  // A steady clock keeps the limit right if the system time changes. The iterations do not block,
  // so the limit is checked even when no event arrives.
  auto until = std::chrono::steady_clock::now() + patience;
  while (!condition() && std::chrono::steady_clock::now() < until) g_main_context_iteration(nullptr, FALSE);
  // Asked again because the last iteration may have fulfilled the condition just as time ran out.
  return condition();
}

TEST_F(PrivateFonts, aUserFontFolderMadeLaterIsSeenAtOnce) {
  registry.rebuild();
  int changes = 0;
  registry.observe([&] { ++changes; });
  auto user = registry.userFolder();
  EXPECT_EQ(user, tmp / "data" / "fonts");
  // The user folder does not exist yet, so its parent has to be watched as well for its creation
  // to be noticed.
  auto watched = registry.watchedFolders();
  for (const auto& folder : {fonts(), user, user.parent_path()}) {
    EXPECT_NE(std::find(watched.begin(), watched.end(), folder), watched.end()) << folder;
  }

  // Something else in the data folder is no font change.
  testing::writeFile(tmp / "data" / "recently-used.xbel", "<xbel/>");
  // The condition never holds, so this runs the full 300 milliseconds and gives an unwanted
  // notification time to arrive.
  spin([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(changes, 0);

  fs::create_directory(user);
  testing::writeProbeFont(user / "ZorlaSmokeProbe.ttf");
  ASSERT_TRUE(spin([&] { return changes > 0; })) << "no word of the new folder";
  // The wait ends at the first notification, which may concern the folder alone, so settle() comes
  // before the list is read.
  registry.settle();
  EXPECT_TRUE(lists("Qorvin Sans"));

  // The folder is watched directly from now on.
  changes = 0;
  // The counter was reset just before, so the wait below needs a notification that came after it.
  fs::remove(user / "ZorlaSmokeProbe.ttf");
  ASSERT_TRUE(spin([&] { return changes > 0; })) << "no word of the removal";
  registry.settle();
  EXPECT_FALSE(lists("Qorvin Sans"));
}

}  // namespace
}  // namespace zorla
