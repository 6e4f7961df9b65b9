// The integration run's shortcut registry check against menus built from a
// small command table, and the runner's start on a Studio over fakes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/unit/main/MenuFixture.h"

namespace zorla {
namespace {

using testing::MenuFixture;
using testing::StudioFixture;

// A command table: `bound` rows with Command shortcuts and `labels` rows with
// Shift shortcuts on the Object menu, then `extra` rows as given.
std::string table(int bound, int labels, const std::vector<std::string>& extra = {}) {
  std::string rows = "[";
  for (int i = 0; i < bound; ++i) {
    rows += "[\"b" + std::to_string(i) + "\",\"Bound " + std::to_string(i) + "\",\"Object\",\"\u2318" +
            std::string(1, char('a' + i % 26)) + (i >= 26 ? "\u21e7" : "") + "\"],";
  }
  for (int i = 0; i < labels; ++i) {
    rows += "[\"l" + std::to_string(i) + "\",\"Label " + std::to_string(i) + "\",\"Object\",\"\u21e7" +
            std::string(1, char('a' + i)) + "\"],";
  }
  for (const auto& row : extra) rows += row + ",";
  rows.back() = ']';
  return rows;
}

struct AcceleratorRun {
  explicit AcceleratorRun(std::string commands) : f(std::move(commands)) { f.launch(); }
  void accelerators() {
    f.selfTestRun().integrationAccelerators([this] { ++nexts; });
  }
  MenuFixture f;
  int nexts = 0;
};

TEST(IntegrationMenusTest, shortcutRegistryCountsBoundAndLabelOnlyRowsAndSkipsWhatItMust) {
  AcceleratorRun run(table(31, 16, {R"(["t1","Tool","Tools","⌘T"])", R"(["three","Three","Object"])",
                         R"(["five","Five","Object","⌘5","x"])", R"(["quiet","Quiet","Object",""])",
                         R"(["about","About","Object","⇧Q"])"}));
  run.accelerators();
  EXPECT_EQ(run.f.app.errors, "");
  EXPECT_EQ(run.nexts, 1);
  EXPECT_EQ(run.f.selfTestRun().hooks().smokeChecks,
            (std::vector<std::string>{"every native command shortcut shows 31 bound and 16 label-only accelerators",
                                      "no native menu binding captures unmodified typing"}));
}

TEST(IntegrationMenusTest, shortcutRegistryFailures) {
  struct Case {
    const char* name;
    std::string commands;
    std::function<void(MenuFixture&)> change;
    std::string failure;
  };
  const Case cases[] = {
      {"thirty bound", table(30, 16), nullptr,
       "every native command shortcut shows 30 bound and 16 label-only accelerators"},
      {"a label after two spaces", table(31, 16),
       [](MenuFixture& f) { f.item("Object", "l3")->attributedTitle->string = "Label 3  \u21e7d"; },
       "missing shortcut label: l3"},
      {"a single-key binding anywhere", table(31, 16),
       [](MenuFixture& f) {
         auto item = f.item("Window", "Zoom");
         item->keyEquivalent = "z";
         item->modifierMask = MenuModifier::kOption | MenuModifier::kShift;
       },
       "single-key native binding would capture typing: Zoom"},
      {"a table that is not rows of text", "[[\"a\",1]]", nullptr, "command registry"},
  };
  for (const auto& c : cases) {
    AcceleratorRun run(c.commands);
    if (c.change) c.change(run.f);
    run.accelerators();
    EXPECT_EQ(run.f.app.errors, "Native smoke failed: " + c.failure + "\n") << c.name;
    EXPECT_EQ(run.nexts, 0) << c.name;
  }
}

TEST(IntegrationMenusTest, theRunStartsOnceWritesItsFixtureAndWaitsForItsOwnWindow) {
  StudioFixture f({"zorla", "--integration-smoke-test"});
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("launch"));
  auto folder = f.run->hooks().smokeDirectory;
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->filename().string().rfind("zorla-integration-", 0), 0u);
  auto project = Studio::readProject(*folder / "Integration.ixa");
  ASSERT_TRUE(project);
  EXPECT_EQ(project->id, "native-integration");
  // The project opened in a window of its own, whose ready message the run
  // waits for; the runner called again starts nothing more.
  ASSERT_EQ(f.studio->documents().size(), 2u);
  EXPECT_TRUE(f.run->hooks().smokeReadyOverride);
  f.run->runIntegrationSmoke(f.studio->documents()[0]);
  EXPECT_EQ(f.studio->documents().size(), 2u);
  EXPECT_EQ(f.run->hooks().smokeDirectory, folder);
  // No window ever ready: the watchdog ends the run.
  f.queue.advance(std::chrono::seconds(171));
  EXPECT_EQ(f.app.errors, "Native smoke failed: Integration acceptance timeout\n");
  std::filesystem::remove_all(*folder);
}

}  // namespace
}  // namespace zorla
