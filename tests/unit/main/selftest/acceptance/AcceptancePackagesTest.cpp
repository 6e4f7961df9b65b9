// The package group's helpers over fakes: where an archive unpacks and how
// unzip is asked to do it, the exported-page viewer's wait, pause, script
// and release, and the rules that need no window (entry list, template
// choice, colours of the preview picture).
#include <gtest/gtest.h>

#include <fstream>

#include "main/bridge/PageError.h"
#include "main/selftest/acceptance/PackageChecks.h"
#include "tests/fakes/FakeExportedPageViewer.h"
#include "tests/fakes/FakeProcessRunner.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::SmokeRunFixture;

// Fixture for the package helpers: the studio's process and page-viewer services are swapped for
// fakes, so a test decides when unzip ends and when a page loads or answers. The services hold
// plain addresses of this object's members, so the fixture has to stay where it was built.
struct Packages : SmokeRunFixture {
  Packages() : SmokeRunFixture({"zorla", "--acceptance-smoke-test"}) {
    f.studio->services().processes = &processes;
    f.studio->services().exportedPages = &viewer;
  }
  Studio& studio() { return *f.studio; }
  SelfTestRun& run() { return *f.run; }
  // Built on the fixture's own queue, which the base class has already constructed by now. A
  // finished process is reported through that queue, so tests run the queue after finish() before
  // they look at the result.
  testing::FakeProcessRunner processes{f.queue};
  testing::FakeExportedPageViewer viewer;
};

// Unzip's exit status does not decide the outcome here: status 2 with a warning still hands over
// the folder. A process that cannot be started is what fails the run, and then the callback stays
// uncalled.
TEST(AcceptancePackagesTest, unzippedFillsTheFolderBesideTheArchiveWhateverUnzipSays) {
  Packages p;
  // No archive is written at this path. The helper only has to derive the folder name from it and
  // pass both to the faked process.
  auto archive = p.temp.path() / "Player-prototype.zip";
  std::optional<std::filesystem::path> root;
  p.run().unzipped(archive, [&](std::filesystem::path folder) { root = folder; });
  auto folder = p.temp.path() / "Player-prototype.unzipped";
  EXPECT_TRUE(std::filesystem::is_directory(folder)) << "made before unzip runs";
  ASSERT_EQ(p.processes.started.size(), 1u);
  // Overwrites without asking, and no option that would accept absolute or
  // "../" entry names.
  EXPECT_EQ(p.processes.started[0].argv,
            (std::vector<std::string>{"/usr/bin/unzip", "-oq", archive.string(), "-d", folder.string()}));
  // The three values are exit status, standard output and standard error. A status other than 0 is
  // used on purpose, to show that it is tolerated.
  p.processes.finish({2, "", "warning: stripped absolute path spec"});
  p.f.queue.runUntilIdle();
  EXPECT_EQ(root, folder);
  EXPECT_EQ(p.f.app.errors, "");

  // A fresh fixture keeps its error text apart from the run above, whose errors were just shown to
  // be empty. The launch failure has to be set before the call, because the process is started
  // inside it.
  Packages unstartable;
  unstartable.processes.launchFailure = Error::posix(ENOENT);
  unstartable.run().unzipped(unstartable.temp.path() / "a.zip", [&](auto) { FAIL() << "no folder"; });
  EXPECT_EQ(unstartable.f.app.errors, "Native smoke failed: " + Error::posix(ENOENT).localizedDescription() + "\n");
}

TEST(AcceptancePackagesTest, openExportedScriptsTheLoadedPageAfterAPauseAndLetsItGo) {
  Packages p;
  // Two layers of optional keep two facts apart: the outer one says whether the callback ran at
  // all, the inner one whether the script returned a value.
  std::optional<std::optional<json::Value>> answer;
  p.run().openExported("/x/site.unzipped/index.html", "/x/site.unzipped", "return 7;",
                          [&](std::optional<json::Value> v) { answer = std::move(v); });
  ASSERT_EQ(p.viewer.pages.size(), 1u);
  auto page = p.viewer.pages[0];
  EXPECT_EQ(page->file, "/x/site.unzipped/index.html");
  EXPECT_EQ(page->root, "/x/site.unzipped");
  p.f.queue.advance(2s);
  EXPECT_TRUE(page->scripts.empty()) << "nothing runs while the page loads";
  page->loading = false;
  // 100 ms is long enough for the wait to notice that the page has loaded, yet shorter than the
  // 0.4 s pause, so a script seen here would mean that the pause was skipped.
  p.f.queue.advance(100ms);
  EXPECT_TRUE(page->scripts.empty()) << "the page gets 0.4 s to settle";
  p.f.queue.advance(400ms);
  ASSERT_EQ(page->scripts, std::vector<std::string>{"return 7;"});
  EXPECT_TRUE(page->open);
  // The fake keeps the script's completion in `pending`. Calling it plays the part of the page
  // returning 7, and the helper then releases the viewer and passes the value on without another
  // turn of the queue.
  page->pending(PageResult(std::optional<json::Value>(json::Value(7))));
  EXPECT_FALSE(page->open) << "the viewer goes once the script has answered";
  ASSERT_TRUE(answer && *answer);
  EXPECT_EQ(**answer, json::Value(7));

  // A page loaded before the first look waits the pause only.
  Packages quick;
  // Has to be set before openExported, since the page is created during that call.
  quick.viewer.loadedAtOnce = true;
  quick.run().openExported("/a.html", "/", "return;", [](auto) {});
  // 399 ms without a script and one more with it pin the pause to exactly 400 ms. They also show
  // that an already loaded page costs no extra polling interval.
  quick.f.queue.advance(399ms);
  EXPECT_TRUE(quick.viewer.pages[0]->scripts.empty());
  quick.f.queue.advance(1ms);
  EXPECT_EQ(quick.viewer.pages[0]->scripts.size(), 1u);
}

// Two ways to fail, and neither reaches the callback: a script error is reported with "exported
// page: " in front of its text, while a page that does not finish loading is reported by the name
// of the wait.
TEST(AcceptancePackagesTest, openExportedFailuresNameThePageOrTheWait) {
  Packages thrown;
  thrown.run().openExported("/a.html", "/", "throw 1", [](auto) { FAIL() << "no answer"; });
  auto page = thrown.viewer.pages[0];
  page->loading = false;
  // 500 ms covers both the look that finds the page loaded and the 400 ms pause, so the script has
  // been handed over and `pending` can be called on the next line.
  thrown.f.queue.advance(500ms);
  page->pending(PageResult(pageScriptError("ReferenceError: Can't find variable: desktop")));
  EXPECT_FALSE(page->open) << "gone also when the run fails";
  EXPECT_EQ(thrown.f.app.errors, "Native smoke failed: exported page: ReferenceError: Can't find variable: desktop\n");

  Packages slow;
  slow.run().openExported("/a.html", "/", "return 1;", [](auto) { FAIL() << "no answer"; });
  // `loading` is left as it is, so these 13 s go past the load limit and no script is started.
  slow.f.queue.advance(13s);
  EXPECT_EQ(slow.f.app.errors, "Native smoke failed: Timed out: exported page loads\n");
}

// The group's first step over a page that saves the prototype archive when
// asked, unzip answering with `listing`, and the exported page answering
// with `player`. The run stops at the site step, whose window never opens.
struct PrototypeRun : Packages {
  // The base fixture is complete before the variable is set, and play() launches later, so the run
  // finds "zip" when it starts and takes that group alone.
  PrototypeRun() : variable("ZORLA_ACCEPTANCE", "zip") {
    // Plays the outside world between the run's own steps: it ends waiting processes, finishes
    // page loads and answers exported-page scripts. The result says whether anything moved, so a
    // round with nothing left to do reports false.
    pages.extraStep = [this] {
      bool did = false;
      while (processes.waiting()) {
        // `answered` walks through the started processes in order, pairing each waiting one with
        // its own arguments. This relies on processes being finished in the order they were
        // started. The listing call (-Z1) gets the test's entry names, while the integrity test
        // and the unpacking get status 0 and no output.
        const auto& argv = processes.started[answered++].argv;
        processes.finish({0, argv.at(1) == "-Z1" ? listing : std::string(), ""});
        did = true;
      }
      for (const auto& page : viewer.pages) {
        if (page->loading) {
          page->loading = false;
          did = true;
        }
        if (page->pending) {
          // The completion is taken out and the slot cleared before the call, so a script started
          // from inside the callback can fill the slot again without being wiped. A moved-from
          // callable is not guaranteed to be empty, hence the explicit nullptr; otherwise the next
          // round might answer twice.
          auto done = std::move(page->pending);
          page->pending = nullptr;
          done(PageResult(std::optional<json::Value>(player)));
          did = true;
        }
      }
      return did;
    };
    // Answers the group's scripts in the studio page, recognised by a piece of their text.
    // Returning true claims the script, and false leaves it unclaimed. The close script shares the
    // first branch but is counted as well, so a test can tell that the dialog was closed once.
    pages.extraScript = [this](const auto&, const std::string& body, PageCompletion& done) {
      auto answer = [&] { done(PageResult(std::optional<json::Value>(json::Value(true)))); };
      if (body.find("__studioDocument(") != std::string::npos || body.find("Close prototype export") != std::string::npos) {
        if (body.find("Close prototype export") != std::string::npos) ++closed;
        answer();
      } else if (body.find("__studioCommand('share-prototype')") != std::string::npos) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the script is answered. Two bytes are enough: the group needs a file that is not empty,
        // and unzip itself is faked.
        std::ofstream(*f.run->hooks().smokeSaveDirectory / "Player-prototype.zip", std::ios::binary) << "PK";
        answer();
      } else if (body.find("__studioCommand('new-site')") != std::string::npos) {
        // Shows that the prototype step was passed: the run asks for a new site only after it.
        siteAsked = true;
        answer();
      } else {
        return false;
      }
      return true;
    };
  }
  void play() {
    launch();
    pages.run(20s);
  }

  EnvGuard variable;
  std::string listing = "index.html\nplayer.js\n";
  // A reply that passes: at least one node drawn and nothing external loaded. Tests replace it
  // before play().
  json::Value player = json::Object{{"text", "1 / 2"}, {"nodes", 9}, {"external", 0}};
  std::size_t answered = 0;
  int closed = 0;
  bool siteAsked = false;
};

TEST(AcceptancePackagesTest, prototypeStepChecksTheArchiveThenPlaysItsFirstPageFromDisk) {
  PrototypeRun run;
  run.play();
  EXPECT_EQ(run.failure(), "");
  EXPECT_EQ(run.f.run->hooks().smokeChecks,
            (std::vector<std::string>{"prototype player ZIP saved natively and passes unzip integrity (2 entries)",
                                      "exported prototype plays its frame offline in a bridge-free WebKit view"}));
  auto folder = *run.f.run->hooks().smokeSaveDirectory;
  // Three processes in a fixed order: integrity test, listing, unpacking. A fourth would mean that
  // a step was repeated or that the next group step had begun unzipping.
  ASSERT_EQ(run.processes.started.size(), 3u);
  EXPECT_EQ(run.processes.started[2].argv.at(1), "-oq") << "tested, listed, then unpacked";
  ASSERT_EQ(run.viewer.pages.size(), 1u);
  EXPECT_EQ(run.viewer.pages[0]->file, folder / "Player-prototype.unzipped" / "index.html");
  EXPECT_EQ(run.viewer.pages[0]->root, folder / "Player-prototype.unzipped");
  EXPECT_FALSE(run.viewer.pages[0]->open);
  EXPECT_EQ(run.closed, 1) << "the dialog closes before the next step";
  EXPECT_TRUE(run.siteAsked);
}

TEST(AcceptancePackagesTest, prototypeStepFailsOnAMissingPageOrAPlayerThatReachesTheNetwork) {
  const std::string plays = "Native smoke failed: exported prototype plays its frame offline in a bridge-free WebKit view\n";
  // An empty `failure` means that the prototype step passes. An empty `opened` means that no page
  // may be opened; otherwise it is the page's path inside the unpacked folder.
  struct Case {
    std::string listing;
    json::Value player;
    std::string failure;
    std::string opened;
  };
  // README.HTML does not count because the ending is matched with its case, so that archive fails
  // before a page opens. In the second row a/first.html wins over index.html because it is listed
  // first. The rest open index.html and fail on its reply: one external load, no nodes, a node
  // count given as the text "3", and no object at all.
  const Case cases[] = {
      {"player.js\nREADME.HTML\n", json::Value(nullptr),
       "Native smoke failed: prototype ZIP has no HTML: [\"player.js\", \"README.HTML\"]\n", ""},
      {"a/first.html\nindex.html\n", json::Object{{"nodes", 3}, {"external", 0}}, "", "a/first.html"},
      {"index.html\n", json::Object{{"nodes", 3}, {"external", 1}}, plays, "index.html"},
      {"index.html\n", json::Object{{"nodes", 0}, {"external", 0}}, plays, "index.html"},
      {"index.html\n", json::Object{{"nodes", "3"}, {"external", 0}}, plays, "index.html"},
      {"index.html\n", json::Value(nullptr), plays, "index.html"},
  };
  for (const auto& c : cases) {
    PrototypeRun run;
    run.listing = c.listing;
    run.player = c.player;
    run.play();
    EXPECT_EQ(run.failure(), c.failure) << c.listing;
    if (c.opened.empty()) {
      EXPECT_TRUE(run.viewer.pages.empty()) << c.listing;
    } else {
      ASSERT_EQ(run.viewer.pages.size(), 1u) << c.listing;
      // The unpacked folder differs from run to run, so the page is compared by its path relative
      // to the root.
      EXPECT_EQ(run.viewer.pages[0]->file.lexically_relative(run.viewer.pages[0]->root), c.opened);
    }
  }
}

TEST(AcceptancePackagesTest, entryListQuotesEachNameInBrackets) {
  EXPECT_EQ(PackageChecks::entryList({}), "[]");
  EXPECT_EQ(PackageChecks::entryList({"player.js"}), R"(["player.js"])");
  EXPECT_EQ(PackageChecks::entryList({"site/index.html", "site/styles.css"}),
            R"(["site/index.html", "site/styles.css"])");
  // A quote inside a name is escaped with a backslash, so the name still reads as one item of the
  // list.
  EXPECT_EQ(PackageChecks::entryList({R"(a "b".html)"}), R"(["a \"b\".html"])");
}

TEST(AcceptancePackagesTest, firstEndingWithKeepsListingOrderAndCase) {
  // a/INDEX.HTML comes first but has the wrong case, so b.html is the first match, ahead of
  // index.html.
  std::vector<std::string> names{"a/INDEX.HTML", "player.js", "b.html", "index.html"};
  EXPECT_EQ(PackageChecks::firstEndingWith(names, ".html"), "b.html");
  EXPECT_EQ(PackageChecks::firstEndingWith({"x.js"}, ".html"), std::nullopt);
  // The archive's .zip ending is replaced, not added to, and the folder stays beside the archive.
  EXPECT_EQ(PackageChecks::extractionFolder("/t/Player-prototype.zip"), "/t/Player-prototype.unzipped");
}

// The reply is one text of labels divided by "|". Each piece is trimmed, empty pieces are skipped,
// and the first one beginning with use, create or open in either case is returned as written.
TEST(AcceptancePackagesTest, templateChoiceTakesTheFirstUseCreateOrOpenControl) {
  struct Case {
    std::optional<json::Value> reply;
    std::optional<std::string> choice;
  };
  // "Reuse" holds "use" but does not begin with it, while "Opener" does begin with "open", so the
  // match is on the start of the label and not on a whole word. An empty text, a number and a
  // missing reply give no choice and no failure.
  const Case cases[] = {
      {json::Value("Start blank | Use template | Open copy"), "Use template"},
      {json::Value("Start from scratch"), std::nullopt},
      {json::Value("\tOPEN in new window | Create"), "OPEN in new window"},
      {json::Value(" | | Create brand"), "Create brand"},
      {json::Value("Reuse | Opener"), "Opener"},
      {json::Value(""), std::nullopt},
      {json::Value(3), std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PackageChecks::templateChoice(c.reply), c.choice) << (c.reply ? Studio::json(*c.reply) : "none");
  }
}

// Premultiplied ARGB32: opaque colours as they are.
WebImage filled(int width, int height, std::uint32_t colour) {
  // Widening the width first makes the product a size_t, so it is not computed in int.
  return WebImage{width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour)};
}

TEST(AcceptancePackagesTest, distinctColorsSamplesEveryFourthPixelOfTheClippedArea) {
  auto plain = filled(40, 40, 0xff3b5bdbu);
  // The area starts at -10, -10 and is far larger than the picture. Clipped, it is the full 40 by
  // 40, so no sample falls outside the pixels.
  EXPECT_EQ(PackageChecks::distinctColors(plain, -10, -10, 300, 200), 1) << "one colour, clipped to the picture";

  auto split = plain;
  for (int y = 20; y < 40; ++y) {
    // Rows 20 to 39 turn white. An area 20 high therefore ends at row 19 and sees one colour,
    // while the full height sees two.
    for (int x = 0; x < 40; ++x) split.pixels[std::size_t(y) * 40 + x] = 0xffffffffu;
  }
  EXPECT_EQ(PackageChecks::distinctColors(split, 0, 0, 40, 40), 2);
  EXPECT_EQ(PackageChecks::distinctColors(split, 0, 0, 40, 20), 1) << "the white half lies outside";

  // Row 2 and column 2 are never sampled; neither is a transparent pixel.
  auto speck = plain;
  speck.pixels[2 * 40 + 2] = 0xff000000u;
  // Column 4 of row 4 does lie on the sampling grid, so its zero alpha alone keeps it from
  // counting as a second colour.
  speck.pixels[4 * 40 + 4] = 0x00000000u;
  EXPECT_EQ(PackageChecks::distinctColors(speck, 0, 0, 40, 40), 1);

  // Colours closer than one step of 31 are the same key; a half-transparent
  // white counts as white.
  auto near = filled(8, 8, 0xff101010u);
  // Scaled from 255 to 31, 16 becomes 1.95 and 9 becomes 1.09. Cut to whole numbers both are 1,
  // whereas rounding would give 2 and 1. Index 4 is column 4 of row 0, a sampled position.
  near.pixels[4] = 0xff090909u;
  EXPECT_EQ(PackageChecks::distinctColors(near, 0, 0, 8, 8), 1);
  auto white = filled(8, 8, 0xffffffffu);
  // Alpha and channels are all 128, so dividing the alpha out gives 255 again, the same key as the
  // opaque white around it.
  white.pixels[4] = 0x80808080u;
  EXPECT_EQ(PackageChecks::distinctColors(white, 0, 0, 8, 8), 1);
  // The same sampled position with an opaque dark grey does count, which shows that the 1 above
  // came from the colour and not from a skipped pixel.
  white.pixels[4] = 0xff0f0f0fu;
  EXPECT_EQ(PackageChecks::distinctColors(white, 0, 0, 8, 8), 2);
  EXPECT_EQ(PackageChecks::distinctColors(WebImage{}, 0, 0, 300, 200), 0);
}

}  // namespace
}  // namespace zorla
