// The acceptance run over fakes: its start once per process, its filter, the
// refusal of groups this build lacks, its watchdog and its empty run; and the
// helpers the groups share.
#include <gtest/gtest.h>

#include <fstream>

#include "main/selftest/SmokeImage.h"
#include "projectmodel/render/ImageEncoder.h"
#include "main/window/DocumentWindow.h"
#include "tests/fakes/FakeProcessRunner.h"
#include "tests/support/JsonText.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::SmokeRunFixture;

// A run whose group filter the test gives. No value stands for an unset variable, which is not the
// same as an empty one.
struct AcceptanceRun : SmokeRunFixture {
  explicit AcceptanceRun(std::optional<std::string> filter)
      : SmokeRunFixture({"zorla", "--acceptance-smoke-test"}), variable("ZORLA_ACCEPTANCE", std::move(filter)) {}
  EnvGuard variable;
};

// An unset variable gives no filter at all, while an empty text gives a filter that names nothing.
TEST(AcceptanceSmokeTest, filterSplitsOnCommasAndKeepsPiecesAsWritten) {
  struct Case {
    std::optional<std::string> value;
    std::optional<std::set<std::string, std::less<>>> names;
  };
  // Empty pieces are dropped, so "," gives the empty set and "zip,,p3" two names. Blanks and case
  // are kept: " zip" and "ZIP" stay as they are and do not turn into "zip".
  const Case cases[] = {
      {std::nullopt, std::nullopt},
      {"", std::set<std::string, std::less<>>{}},
      {"zip,,p3", std::set<std::string, std::less<>>{"zip", "p3"}},
      {" zip,ZIP,p3,", std::set<std::string, std::less<>>{" zip", "ZIP", "p3"}},
      {",", std::set<std::string, std::less<>>{}},
  };
  for (const auto& c : cases) {
    EnvGuard variable("ZORLA_ACCEPTANCE", c.value);
    EXPECT_EQ(SelfTestRun::acceptanceFilter(), c.names) << c.value.value_or("(unset)");
  }
}

TEST(AcceptanceSmokeTest, tableHoldsTheThirtyTwoGroupsInRunOrder) {
  // The empty filter lets launch() open the window that the table needs without choosing any
  // group.
  AcceptanceRun run(std::string(""));
  run.launch();
  auto rows = run.f.run->acceptanceSteps(run.f.studio->documents().at(0), run.temp.path());
  std::string names;
  std::vector<std::string> built;
  for (const auto& row : rows) {
    // Joining the names into one text makes the order part of the comparison: a group moved,
    // renamed or left out changes it.
    names += (names.empty() ? "" : ",") + row.name;
    // A row may carry a name without a step, so the rows that do have one are counted separately.
    if (row.step) built.push_back(row.name);
  }
  EXPECT_EQ(rows.size(), 32u);
  EXPECT_EQ(names,
            "open-panel,save,export,zip,p3,shader,code,painter,plugin,widget,video,crash,undo-reopen,drop,workflow,"
            "zoom,open-lag,glide,glide-images,spec,spec-file,color-style,sampler,fonts,ax,keyboard,interface,"
            "font-export,pdf,sketch,services,drag");
  EXPECT_EQ(built.size(), rows.size()) << "every group has its step";
}

TEST(AcceptanceSmokeTest, emptyFilterRunsNoGroupAndReportsNothingChecked) {
  AcceptanceRun run(std::string(""));
  run.launch();
  run.pages.run(5s);
  EXPECT_EQ(run.f.app.errors, "");
  EXPECT_EQ(run.f.app.exitStatus, 0);
  // Both sides are parsed before they are compared, so spacing and the order of members do not
  // matter.
  EXPECT_EQ(testing::object(run.f.app.output),
            testing::object(R"({"nativeAcceptance":true,"count":0,"checks":[]})"));
  EXPECT_TRUE(run.scratch("zorla-acceptance-").empty()) << "its folder is removed";
  EXPECT_TRUE(run.f.studio->documents().empty()) << "every window closed";
}

TEST(AcceptanceSmokeTest, startsOnceAndHandsAPendingReadyHookItsWindow) {
  AcceptanceRun run(std::string("zip"));
  auto& studio = *run.f.studio;
  // A run already under way: later ready messages start nothing.
  run.f.run->hooks().smokeStage = 1;
  // With the stage already at 1, the ready message that the launch brings finds a run under way,
  // and no scratch folder is made.
  run.launch();
  run.pages.run(1s);
  EXPECT_EQ(run.f.app.errors, "");
  EXPECT_TRUE(run.scratch("zorla-acceptance-").empty());

  int calls = 0;
  // The hook is served even though a run is under way. It is cleared when it is taken, so the
  // second call below finds neither a hook nor a run to start.
  run.f.run->hooks().smokeReadyOverride = [&](const std::shared_ptr<DocumentWindow>&) { ++calls; };
  run.f.run->runAcceptanceSmoke(studio.documents().at(0));
  run.f.run->runAcceptanceSmoke(studio.documents().at(0));
  EXPECT_EQ(calls, 1) << "one-shot";
  EXPECT_FALSE(run.f.run->hooks().smokeReadyOverride);
  EXPECT_EQ(run.f.app.errors, "");
}

TEST(AcceptanceSmokeTest, openPanelGroupFailsWhenNoPanelRequestArrives) {
  AcceptanceRun run(std::string("open-panel"));
  // The page answers the file input, but its click never reaches a panel.
  run.pages.extraScript = [](const auto&, const std::string& body, PageCompletion& done) {
    // Claims the group's first script alone. It is answered as if the file input had been set up
    // and clicked, so the group goes on to wait for a panel that does not come.
    if (!body.starts_with("window.__fp=[]")) return false;
    done(PageResult(std::optional<json::Value>(json::Value(true))));
    return true;
  };
  run.launch();
  // After 11 s the error text holds just the group's name. Two more seconds bring the timeout, so
  // the wait ends between 11 and 13 s, long before the watchdog.
  run.pages.run(11s);
  EXPECT_EQ(run.f.app.errors, "acceptance group: open-panel\n");
  run.pages.run(2s);
  EXPECT_EQ(run.f.app.errors, "acceptance group: open-panel\nNative smoke failed: Timed out: open panel appears\n");
}

TEST(AcceptanceSmokeTest, watchdogEndsARunThatStopsAfter420Seconds) {
  AcceptanceRun run(std::string("open-panel"));
  // A page that never answers the group's first script.
  run.pages.extraScript = [](const auto&, const std::string& body, PageCompletion&) {
    // True claims the script, but the completion is not called, so the group hangs without a wait
    // of its own to end it.
    return body.starts_with("window.__fp=[]");
  };
  run.launch();
  // Set after the launch and by hand, since the hanging group records nothing. The timeout message
  // gives the number of checks and the last of them: 2 and "second".
  run.f.run->hooks().smokeChecks = {"first", "second"};
  // One second before the limit there is no exit status yet. The two seconds that follow step over
  // 420.
  run.pages.run(419s);
  EXPECT_EQ(run.f.app.exitStatus, std::nullopt);
  run.pages.run(2s);
  EXPECT_EQ(run.f.app.errors,
            "acceptance group: open-panel\nNative smoke failed: Acceptance timeout after 2 checks: second\n");
  EXPECT_EQ(run.scratch("zorla-acceptance-").size(), 1u) << "a failed run cleans nothing up";
}

TEST(AcceptanceSmokeTest, fixtureHasOnePageOfFourNodesAndTakesExtrasAndEdits) {
  // Called without extras this is the plain document. The counts below, 7 members at the top and
  // 36 in a node, are there to catch a member added or dropped by accident.
  auto plain = testing::object(SelfTestRun::acceptanceDocument("doc", "Name"));
  EXPECT_EQ(json::stringMember(plain, "format"), "tessaron-ui");
  EXPECT_EQ(plain.at("version"), json::Value(2));
  EXPECT_EQ(plain.size(), 7u);
  const auto& page = plain.at("pages").as_array().at(0).as_object();
  EXPECT_EQ(json::stringMember(page, "id"), "doc-page");
  const auto& nodes = page.at("nodes").as_array();
  ASSERT_EQ(nodes.size(), 4u);
  std::vector<std::string> summary;
  for (const auto& node : nodes) {
    const auto& n = node.as_object();
    EXPECT_EQ(n.size(), 36u);
    // A JSON number can be held as an integer or as a double; this one has to be a double whatever
    // its value.
    EXPECT_TRUE(n.at("lineHeight").is_double());
    // Id, fill, parent and size in one line for each node. The parent is serialized, so a node
    // without one reads null and a child shows its parent's id in quotes.
    summary.push_back(std::string(json::stringMember(n, "id").value_or("")) + " " +
                      std::string(json::stringMember(n, "fill").value_or("")) + " " +
                      json::serialize(n.at("parentId")) + " " + json::serialize(n.at("width")) + "x" +
                      json::serialize(n.at("height")));
  }
  EXPECT_EQ(summary, (std::vector<std::string>{"accept-frame #e4d8f5 null 200x160",
                                               "accept-rect #ff0000 \"accept-frame\" 120x80",
                                               "accept-text #e4d8f5 \"accept-frame\" 160x32",
                                               "accept-frame-2 #e4d8f5 null 200x160"}));

  // The edit first adds a fifth node, then the page extra brings its own empty `nodes`, and the
  // extra wins. The document extra likewise replaces the version 2 with 1.
  auto changed = testing::object(SelfTestRun::acceptanceDocument(
      "doc", "Name", json::Object{{"version", 1}}, json::Object{{"nodes", json::Array{}}},
      [](json::Array& list) { list.emplace_back(json::Object{{"id", "extra"}}); }));
  EXPECT_EQ(changed.at("version"), json::Value(1));
  EXPECT_TRUE(changed.at("pages").as_array().at(0).as_object().at("nodes").as_array().empty())
      << "pageExtra replaces the edited list";
  // With both extras left empty the edit remains: four nodes and one more make five.
  auto appended = testing::object(SelfTestRun::acceptanceDocument(
      "doc", "Name", {}, {}, [](json::Array& list) { list.emplace_back(json::Object{{"id", "extra"}}); }));
  EXPECT_EQ(appended.at("pages").as_array().at(0).as_object().at("nodes").as_array().size(), 5u);
}

// For calling the shared helpers directly on a run that is not launched: no page and no filter,
// just a temporary folder, the queue and a faked process runner.
struct Helpers : SmokeRunFixture {
  Helpers() : SmokeRunFixture({"zorla", "--acceptance-smoke-test"}) {
    f.studio->services().processes = &processes;
  }
  Studio& studio() { return *f.studio; }
  SelfTestRun& run() { return *f.run; }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(temp.path() / name, std::ios::binary) << bytes;
  }
  testing::FakeProcessRunner processes{f.queue};
};

TEST(AcceptanceSmokeTest, savedReadsAFileAlreadyThereAtOnceAndFailsOnAnEmptyOne) {
  Helpers h;
  h.write("Here.png", "bytes");
  std::string got;
  // The callback runs inside the call itself, as the queue is not advanced before the result is
  // read.
  h.run().saved(h.temp.path(), "Here.png", 30, [&](std::filesystem::path, std::string bytes) { got = bytes; });
  EXPECT_EQ(got, "bytes") << "no timer for a file already there";

  h.write("Empty.png", "");
  // An empty file fails the run at once instead of being waited on, and the callback is not
  // called, so `got` keeps the earlier bytes.
  h.run().saved(h.temp.path(), "Empty.png", 30, [&](auto, auto) { got = "called"; });
  EXPECT_EQ(h.f.app.errors, "Native smoke failed: empty native save Empty.png\n");
  EXPECT_EQ(got, "bytes");
}

TEST(AcceptanceSmokeTest, savedWaitsItsSecondsForTheFile) {
  Helpers h;
  bool called = false;
  h.run().saved(h.temp.path(), "Late.pdf", 2, [&](auto, auto) { called = true; });
  // One of the two seconds passes without the file. Once it is written, 100 ms are enough for the
  // next look to find it.
  h.f.queue.advance(1s);
  h.write("Late.pdf", "%PDF-");
  h.f.queue.advance(100ms);
  EXPECT_TRUE(called);
  h.run().saved(h.temp.path(), "Never.pdf", 2, [&](auto, auto) {});
  // Three seconds go past the limit of two. The error names Never.pdf alone, so the first wait
  // ended when its file was found and left no timeout behind.
  h.f.queue.advance(3s);
  EXPECT_EQ(h.f.app.errors, "Native smoke failed: Timed out: native save of Never.pdf\n");
}

TEST(AcceptanceSmokeTest, zipEntriesTestsTheArchiveBeforeListingIt) {
  Helpers h;
  std::optional<std::vector<std::string>> entries;
  auto archive = h.temp.path() / "pack.zip";
  h.run().zipEntries(archive, [&](std::vector<std::string> e) { entries = e; });
  // Just the integrity test is running. The listing starts after that test has reported status 0
  // and the queue has run.
  ASSERT_EQ(h.processes.started.size(), 1u);
  EXPECT_EQ(h.processes.started[0].argv, (std::vector<std::string>{"/usr/bin/unzip", "-tq", archive.string()}));
  h.processes.finish({0, "No errors detected.\n", ""});
  h.f.queue.runUntilIdle();
  ASSERT_EQ(h.processes.started.size(), 2u);
  EXPECT_EQ(h.processes.started[1].argv, (std::vector<std::string>{"/usr/bin/unzip", "-Z1", archive.string()}));
  // The blank line between the names is dropped, so three lines give two entries.
  h.processes.finish({0, "index.html\n\nassets/a.png\n", ""});
  h.f.queue.runUntilIdle();
  EXPECT_EQ(entries, (std::vector<std::string>{"index.html", "assets/a.png"}));

  Helpers broken;
  broken.run().zipEntries(broken.temp.path() / "not.zip", [&](auto) { FAIL() << "listed a broken archive"; });
  // A status other than 0 fails the run under the archive's file name, without its folder and
  // without unzip's own message, and no second process is started.
  broken.processes.finish({9, "", "End-of-central-directory signature not found."});
  broken.f.queue.runUntilIdle();
  EXPECT_EQ(broken.f.app.errors, "Native smoke failed: unzip integrity failed for not.zip\n");
  EXPECT_EQ(broken.processes.started.size(), 1u);

  Helpers unstartable;
  // A tool that cannot be started reports the system's error instead of an integrity failure, so
  // the two causes can be told apart.
  unstartable.processes.launchFailure = Error::posix(ENOENT);
  unstartable.run().zipEntries(unstartable.temp.path() / "a.zip", [&](auto) {});
  EXPECT_EQ(unstartable.f.app.errors,
            "Native smoke failed: " + Error::posix(ENOENT).localizedDescription() + "\n");
}

TEST(AcceptanceSmokeTest, closeComparesEveryChannelWithinTheTolerance) {
  struct Case {
    std::vector<int> a, b;
    int tolerance;
    bool close;
  };
  // The limit itself still counts as close: 255 - 243 = 12 passes with a tolerance of 12, while
  // 255 - 242 = 13 does not. Lists of different lengths are not close even at 255, and two empty
  // lists are.
  const Case cases[] = {
      {{255, 0, 0}, {243, 0, 0}, 12, true}, {{255, 0, 0}, {242, 0, 0}, 12, false},
      {{1, 2, 3}, {1, 2, 3}, 0, true},      {{1, 2, 3}, {1, 2, 4}, 0, false},
      {{1, 2}, {1, 2, 3}, 255, false},      {{}, {}, 0, true},
  };
  for (const auto& c : cases) EXPECT_EQ(SelfTestRun::close(c.a, c.b, c.tolerance), c.close);
}

TEST(AcceptanceSmokeTest, sampleFailsTheRunOutsideTheImageAndOnSixteenBits) {
  Helpers h;
  // Three pixels by two at 8 bits with three channels: 9 bytes a row, 18 in all, each set to 7.
  SmokeImage image{3, 2, 8, 3, 9, 24, std::vector<std::uint8_t>(18, 7), {}};
  // The last pixel inside the picture, since columns run from 0 to 2 and rows from 0 to 1.
  EXPECT_EQ(h.run().sample(image, 2, 1), (std::array<int, 3>{7, 7, 7}));
  EXPECT_EQ(h.run().sample(image, 50, 50), std::nullopt);
  EXPECT_EQ(h.f.app.errors, "Native smoke failed: pixel (50, 50) outside 3×2 image\n");

  Helpers deep;
  // One pixel of three 16-bit channels, 6 bytes. The position 0, 0 is inside, so the depth alone
  // causes the failure.
  SmokeImage wide{1, 1, 16, 3, 6, 48, std::vector<std::uint8_t>(6, 0), {}};
  EXPECT_EQ(deep.run().sample(wide, 0, 0), std::nullopt);
  EXPECT_EQ(deep.f.app.errors, "Native smoke failed: 8-bit image data expected\n");
}

TEST(AcceptanceSmokeTest, rendererPidNeedsAKnownProcess) {
  AcceptanceRun run(std::string(""));
  // Marks a run as under way before the launch, so the window opens and its page gets ready
  // without starting the acceptance run.
  run.f.run->hooks().smokeStage = 1;
  run.launch();
  run.pages.run(1s);
  auto& window = run.f.window();
  run.f.webOf(window).processId = 4242;
  EXPECT_EQ(run.f.run->rendererPid(window), 4242);
  // Without a process id the helper fails the run as well as returning nothing, so a caller need
  // not report it again.
  run.f.webOf(window).processId.reset();
  EXPECT_EQ(run.f.run->rendererPid(window), std::nullopt);
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: renderer process identity\n");
}

// The exported font group over a page that measures `widths` and exports a
// PNG whose inked columns start at 100 and span `ink` (none when 0).
struct FontRun : AcceptanceRun {
  FontRun(json::Array widths, int ink) : AcceptanceRun(std::string("font-export")) {
    // `widths` and `ink` are captured by value, because the hook is called long after the
    // constructor's parameters are gone.
    pages.extraScript = [this, widths, ink](const auto&, const std::string& body, PageCompletion& done) {
      auto answer = [&](json::Value v) { done(PageResult(std::optional<json::Value>(std::move(v)))); };
      if (body.find("__studioDocument(") != std::string::npos) {
        answer(true);
      } else if (body.find("document.fonts.load('72px Caveat')") != std::string::npos) {
        answer(widths);
      } else if (body.find("__studioCommand('export')") != std::string::npos) {
        ImageEncoder::Rgba image{900, 120, std::vector<std::uint8_t>(900 * 120 * 4, 0)};
        // The picture starts fully transparent. Row 60 alone gets ink, and only in the alpha byte,
        // offset 3 of the four, so the colour stays black. 100 + `ink` has to stay within the 900
        // columns, or the index would run into the next row.
        for (int x = 100; x < 100 + ink; ++x) image.pixels[(60 * 900 + x) * 4 + 3] = 255;
        // Written before the export is answered, so the file is complete when the group looks for
        // it.
        std::ofstream(*f.run->hooks().smokeSaveDirectory / "Script.png", std::ios::binary)
            << *ImageEncoder::png(image);
        answer(true);
      } else if (body.find("'dialog closed'") != std::string::npos) {
        answer(true);
      } else {
        return false;
      }
      return true;
    };
  }
};

TEST(AcceptanceSmokeTest, exportedFontGroupComparesInkWithTheMeasuredWidths) {
  struct Case {
    json::Array widths;
    int ink;
    std::string failure;
  };
  // With 512 expected, 452 is 60 off and passes, while 451 is 61 off and fails. Widths of 500 and
  // 560 fail even with a perfect 500, as the two fonts lie too close to tell apart. A picture
  // without ink measures -899, one minus its width of 900. A missing width or one given as text
  // fails before the ink is judged.
  const Case cases[] = {
      {{512.9, 700.2}, 510, ""},
      {{512.9, 700.2}, 452, ""},
      {{512.9, 700.2}, 451,
       "exported PNG text uses the embedded font in WebKit, not a fallback (451 px ink, 512 px expected, 700 px "
       "fallback)"},
      {{500.0, 560.0}, 500,
       "exported PNG text uses the embedded font in WebKit, not a fallback (500 px ink, 500 px expected, 560 px "
       "fallback)"},
      {{500.0, 700.0}, 0,
       "exported PNG text uses the embedded font in WebKit, not a fallback (-899 px ink, 500 px expected, 700 px "
       "fallback)"},
      {{500.0}, 500, "font widths"},
      {{500.0, "700"}, 500, "font widths"},
  };
  for (const auto& c : cases) {
    FontRun run(c.widths, c.ink);
    run.launch();
    run.pages.run(10s);
    if (c.failure.empty()) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
      auto checks = run.f.run->hooks().smokeChecks;
      ASSERT_EQ(checks.size(), 1u);
      // The measured 512.9 has to appear as 512; rounding would give 513.
      EXPECT_TRUE(checks[0].ends_with("(" + std::to_string(c.ink) + " px ink, 512 px expected, 700 px fallback)"))
          << "whole numbers, cut: " << checks[0];
    } else {
      EXPECT_EQ(run.f.app.errors, "acceptance group: font-export\nNative smoke failed: " + c.failure + "\n");
    }
  }
}

}  // namespace
}  // namespace zorla
