// The ".fig" import run over fakes: the fixture from the environment, the
// real import, save flow and file checks, and a played editor page.
#include <gtest/gtest.h>

#include <functional>

#include "projectmodel/Base64.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using testing::EditorPageDriver;
using testing::EnvGuard;
using testing::SmokeRunFixture;

// Plays the fig import self-test on a fake clock, from launch to either its report or its single
// failure line. Each test puts fixture text in the environment, sets any page faults before
// launch, then lets the played pages run for as long as the case needs. The result is read from
// the captured errors and output, the open documents and the scratch folder. The report's array is
// compared with this one as a whole, so both the wording and the order of the labels matter.
const json::Array kLabels = SmokeRunFixture::labels({
    "selected fig opens an independent document window",
    "fig import starts unsaved without source save binding",
    "renderer reports imported project dirty before ready",
    "source reference stays native only",
    "selected binary payload released after ready",
    "reopening selected fig focuses its imported window",
    "first Save requires a new destination and Cancel preserves unsaved state",
    "cancelled Save leaves original fig bytes unchanged",
    "successful converted ixa save clears dirty state",
    "converted ixa passes native saved-project validation",
    "successful converted save leaves original fig unchanged",
    "native save refuses a fig source destination even if misbound",
    "refused fig overwrite preserves exact source fingerprint",
});

// "fig-kiwi", a version and filler, `bytes` long.
std::string figBytes(std::size_t bytes) {
  std::string fig = "fig-kiwi";
  // The explicit length keeps the three NUL bytes; built from the bare literal, the string would
  // end after the first byte.
  fig += std::string("\x0f\x00\x00\x00", 4);
  // Each filler byte depends only on its index, so equal sizes give equal files. At i = 12 the
  // value is 444, which wraps to 0xBC. A request below 12 bytes skips the loop and still returns
  // the whole header.
  for (std::size_t i = fig.size(); i < bytes; ++i) fig.push_back(static_cast<char>(i * 37));
  return fig;
}

struct FigRun : SmokeRunFixture {
  explicit FigRun(std::optional<std::string> fixture)
      : SmokeRunFixture({"zorla", "--fig-import-smoke-test"}), env("ZORLA_SMOKE_FIG_BASE64", std::move(fixture)) {}
  // As a member this is built after the base class, so the variable can be relied on from launch()
  // onwards but not inside the base constructor.
  EnvGuard env;
};

TEST(FigImportSmokeTest, passingRunReportsThirteenChecksAndClosesItsWindows) {
  // 99,996 characters of Base64 is the longest fixture text that is whole.
  for (std::size_t size : {std::size_t(400), std::size_t(74'997)}) {
    // 400 bytes leave one byte over after 133 groups of three, giving 536 characters with padding;
    // 74,997 bytes divide evenly and give none.
    FigRun run(Base64::encode(figBytes(size)));
    run.launch();
    run.pages.run();
    ASSERT_EQ(run.f.app.errors, "") << size;
    EXPECT_EQ(run.f.app.exitStatus, 0) << size;
    auto report = run.report();
    EXPECT_EQ(report["nativeFigImport"], json::Value(true));
    EXPECT_EQ(report["count"], json::Value(13));
    EXPECT_EQ(report["checks"], json::Value(kLabels));
    EXPECT_EQ(report.size(), 3u);
    EXPECT_TRUE(run.f.studio->documents().empty()) << "both windows closed";
    EXPECT_TRUE(run.scratch("zorla-native-fig-").empty());
    // The converted project went through the save flow into the bound path.
    auto saves = std::count(run.pages.scripts.begin(), run.pages.scripts.end(), "return await window.__studioSave();");
    EXPECT_EQ(saves, 2) << "the cancelled first save and the refused misbound one";
    // The stalled import at the end of this file has failed by 36 seconds, so 40 more would expose
    // a watchdog that ignores a finished run.
    run.f.queue.advance(std::chrono::seconds(40));
    EXPECT_EQ(run.f.app.errors, "") << "the watchdog stays silent";
  }
}

TEST(FigImportSmokeTest, fixtureMustBePresentBoundedAndStrictBase64) {
  // One group of three bytes more than the longest accepted fixture: 75,000 / 3 * 4 = 100,000
  // characters, so the limit itself is already refused.
  const std::string longest = Base64::encode(figBytes(75'000));
  ASSERT_EQ(longest.size(), 100'000u);
  struct Case {
    const char* name;
    std::optional<std::string> text;
  };
  // Sixty bytes encode to 80 characters without padding, so in the last two cases the inserted
  // newline or space is the only thing wrong with the text.
  const Case cases[] = {
      {"missing", std::nullopt},
      {"100,000 characters", longest},
      {"line break", Base64::encode(figBytes(60)).insert(40, "\n")},
      {"space", " " + Base64::encode(figBytes(60))},
  };
  for (const auto& c : cases) {
    FigRun run(c.text);
    run.launch();
    run.pages.run(std::chrono::seconds(5));
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: Missing bounded synthetic .fig fixture\n") << c.name;
    EXPECT_EQ(run.f.studio->documents().size(), 1u) << c.name << ": nothing imported";
    EXPECT_TRUE(run.scratch("zorla-native-fig-").empty()) << c.name;
  }
}

TEST(FigImportSmokeTest, fileTheImportRefusesCannotBeSelected) {
  // This is valid Base64, so the run gets past the fixture check and writes a file; it then fails
  // at selection because the decoded bytes lack the "fig-kiwi" header.
  FigRun run(Base64::encode("not a design file"));
  run.launch();
  run.pages.run(std::chrono::seconds(5));
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: Synthetic fig could not be selected\n");
  EXPECT_EQ(run.scratch("zorla-native-fig-").size(), 1u) << "kept after a failure";
}

TEST(FigImportSmokeTest, pageFaultsFailTheCheckThatHoldsThem) {
  struct Case {
    const char* name;
    std::function<void(EditorPageDriver::Faults&)> fault;
    std::string line;
  };
  const Case cases[] = {
      // The window's session takes the page's clean state, so the first check to see it is the session's.
      {"import starts clean", [](auto& f) { f.figClean = true; },
       "fig import starts unsaved without source save binding"},
      {"save leaves the page dirty", [](auto& f) { f.saveKeepsDirty = true; },
       "successful converted ixa save clears dirty state"},
  };
  for (const auto& c : cases) {
    FigRun run(Base64::encode(figBytes(400)));
    c.fault(run.pages.faults);
    run.launch();
    run.pages.run();
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: " + c.line + "\n") << c.name;
    // A failed run prints no report, not even for the checks that had passed.
    EXPECT_EQ(run.f.app.output, "") << c.name;
  }
}

TEST(FigImportSmokeTest, importThatNeverBecomesReadyEndsAtTheWatchdog) {
  FigRun run(Base64::encode(figBytes(400)));
  run.pages.faults.figNeverReady = true;
  run.launch();
  // The two runs bracket the time limit: nothing at 34 seconds, the timeout by 36.
  run.pages.run(std::chrono::seconds(34));
  EXPECT_EQ(run.f.app.errors, "") << "still waiting";
  EXPECT_EQ(run.f.studio->documents().size(), 2u) << "the import opened its window";
  run.pages.run(std::chrono::seconds(2));
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: Native .fig import timed out\n");
  EXPECT_TRUE(run.f.run->hooks().smokeChecks.empty());
}

}  // namespace
}  // namespace zorla
