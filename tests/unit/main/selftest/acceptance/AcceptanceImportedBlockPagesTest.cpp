// The spec-file group over a played page: without its variable it does
// nothing; with a design file it saves the import, reads the spec layers the
// save wrote, and opens the painted one with a double-click.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "main/window/DocumentWindow.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::SmokeRunFixture;

// The first block is a heading and the rest are bullets, so specNode("s1", 2) holds one of each.
// With 0 the layer is still a spec but its block list is empty.
json::Object specNode(const std::string& id, int blocks) {
  json::Array list;
  for (int i = 0; i < blocks; ++i) list.emplace_back(json::Object{{"kind", i == 0 ? "heading" : "bullet"}, {"text", "b"}});
  return json::Object{{"id", id}, {"type", "spec"}, {"spec", json::Object{{"blocks", std::move(list)}}}};
}

// What the played page's import holds and shows.
struct Imported {
  // The defaults describe a canvas that paints and a double-click that opens three rows. The page
  // list starts empty, so a test that expects success has to fill it.
  json::Array pages;
  json::Value painted = 1;
  json::Array point{200.0, 150.0};
  json::Value rows = 3;
};

struct SpecFileRun : SmokeRunFixture {
  // The environment guards are members and so are set up after the base class. That is early
  // enough because the tests call launch() only once the whole object exists.
  SpecFileRun(std::optional<std::string> file, Imported shown)
      : SmokeRunFixture({"zorla", "--acceptance-smoke-test"}),
        filter("ZORLA_ACCEPTANCE", "spec-file"),
        variable("ZORLA_SMOKE_SPEC_FILE", std::move(file)) {
    // Stands in for the page's scripts: returning true means the script was recognised and is
    // answered now or later, false that it is not one of these.
    pages.extraScript = [this, shown](const std::shared_ptr<DocumentWindow>& w, const std::string& body,
                                      PageCompletion& done) {
      auto answer = [](PageCompletion d, json::Value v) { d(PageResult(std::optional<json::Value>(std::move(v)))); };
      // Scripts are recognised by a piece of their text, so rewording them in the acceptance group
      // means changing these strings too.
      if (body.find("'the import report'") != std::string::npos) {
        // Kept so that a test can check which window received the clicks.
        importedView = &w->web();
        // The project of the window's own document, as the page saves it.
        const std::string id = w->state() ? w->state()->id : "";
        std::string project = json::serialize(json::Object{
            {"format", "tessaron-ui"}, {"version", 2}, {"id", id}, {"name", "Real"}, {"pages", shown.pages}});
        // The save is answered later, so the reply to the report script waits for it. Answering at
        // once would let the group go on before the save had finished.
        saving = f.post(*w, json::Object{{"type", "save"}, {"name", "Real.ixa"}, {"data", project}});
        // Runs after this call has returned, so it holds copies of the completion and of the
        // values to show, not references.
        afterSave = [answer, done, shown] {
          answer(done, json::Object{{"painted", shown.painted}, {"point", shown.point}});
        };
        return true;
      }
      if (body.starts_with("return {rows:")) {
        answer(done, json::Object{{"rows", shown.rows}});
        return true;
      }
      return false;
    };
    pages.extraStep = [this] {
      // Returns false while there is no save or it is still unanswered, and true once a waiting
      // reply has been given.
      if (!saving || !saving->answered) return false;
      // Cleared first, so the same save cannot trigger the reply twice.
      saving.reset();
      std::exchange(afterSave, nullptr)();
      return true;
    };
  }
  EnvGuard filter;
  EnvGuard variable;
  std::shared_ptr<PageAnswer> saving;
  // Stays null until the report script has been seen.
  const WebPort* importedView = nullptr;
  std::function<void()> afterSave;
};

std::filesystem::path designFile(const std::filesystem::path& folder) {
  auto file = folder / "Real design.fig";
  std::string bytes = "fig-kiwi";
  // The length is passed explicitly because the literal contains zero bytes; without it the string
  // would end after the first byte.
  bytes += std::string("\x0f\x00\x00\x00", 4);
  bytes += std::string(200, 'x');
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // path is returned.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

TEST(AcceptanceImportedBlockPagesTest, withoutItsVariableTheGroupChecksNothingAndOpensNothing) {
  SpecFileRun run(std::nullopt, {});
  run.launch();
  run.pages.run(5s);
  EXPECT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
  // The group's name is written to the same text as failures, so this exact match also proves that
  // nothing failed.
  EXPECT_EQ(run.f.app.errors, "acceptance group: spec-file\n");
  EXPECT_TRUE(run.f.run->hooks().smokeChecks.empty());
  EXPECT_FALSE(run.f.run->hooks().smokeReadyOverride) << "no window is awaited";
  EXPECT_TRUE(run.f.input.mice.empty());
}

TEST(AcceptanceImportedBlockPagesTest, aSavedImportWithSpecLayersIsPaintedAndOpenedByADoubleClick) {
  // Two spec layers with 2 and 3 blocks give the "2, 5 blocks" expected below. The rectangle on
  // the second page must not be counted.
  Imported shown;
  shown.pages = {json::Object{{"id", "p1"}, {"nodes", json::Array{specNode("s1", 2)}}},
                 json::Object{{"id", "p2"}, {"nodes", json::Array{json::Object{{"id", "r"}, {"type", "rect"}},
                                                                  specNode("s2", 3)}}}};
  SpecFileRun run(std::nullopt, shown);
  // Set only now because the design file lives in the run's own temporary folder, which does not
  // exist before the run does. It must still come before launch().
  EnvGuard variable("ZORLA_SMOKE_SPEC_FILE", designFile(run.temp.path()).string());
  run.launch();
  run.pages.run(30s);
  ASSERT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
  EXPECT_EQ(run.f.run->hooks().smokeChecks,
            (std::vector<std::string>{"the app opens the real design file",
                                      "a real file's spec pages arrive as Spec layers with blocks (2, 5 blocks)",
                                      "the canvas paints a real spec",
                                      "a real double-click opens a real spec as blocks (3 rows)"}));
  // Four events make one double-click: down, up, down, up. A wrong count stops the test here,
  // before the loop indexes the list.
  ASSERT_EQ(run.f.input.mice.size(), 4u);
  const MouseEventType order[] = {MouseEventType::leftDown, MouseEventType::leftUp, MouseEventType::leftDown,
                                  MouseEventType::leftUp};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(run.f.input.mice[i].type, order[i]);
    EXPECT_EQ(run.f.input.mice[i].x, 200.0);
    EXPECT_EQ(run.f.input.mice[i].y, 150.0);
    EXPECT_EQ(run.f.input.mice[i].view, run.importedView) << "clicks go to the imported window";
  }
  ASSERT_FALSE(run.f.input.keys.empty());
  EXPECT_EQ(run.f.input.keys.back().keyCode, 53) << "Escape leaves the opened spec";
}

TEST(AcceptanceImportedBlockPagesTest, theGroupFailsOnWhatARealImportMustShow) {
  struct Case {
    const char* name;
    json::Array pages;
    json::Value painted;
    json::Array point;
    json::Value rows;
    std::string failure;
  };
  // One layer with two blocks passes the layer check, so the rows that use it fail at the later
  // step they are about.
  const json::Array good{json::Object{{"nodes", json::Array{specNode("a", 2)}}}};
  // In the first row the total is 4 + 0 = 4 over 2 layers, yet it fails: every spec layer needs
  // blocks, not just the sum.
  const Case cases[] = {
      {"one spec layer without blocks", {json::Object{{"nodes", json::Array{specNode("a", 4), specNode("b", 0)}}}},
       1, {200.0, 150.0}, 3, "a real file's spec pages arrive as Spec layers with blocks (2, 4 blocks)"},
      {"no spec layer", {json::Object{{"nodes", json::Array{json::Object{{"type", "rect"}}}}}}, 1, {200.0, 150.0}, 3,
       "a real file's spec pages arrive as Spec layers with blocks (0, 0 blocks)"},
      {"nothing painted", good, 0, {200.0, 150.0}, 3, "the canvas paints a real spec"},
      {"no point", good, 1, {}, 3, "the canvas paints a real spec"},
      {"double-click opens nothing", good, 1, {200.0, 150.0}, 0,
       "a real double-click opens a real spec as blocks (0 rows)"},
  };
  for (const auto& c : cases) {
    Imported shown{c.pages, c.painted, c.point, c.rows};
    SpecFileRun run(std::nullopt, shown);
    EnvGuard variable("ZORLA_SMOKE_SPEC_FILE", designFile(run.temp.path()).string());
    run.launch();
    run.pages.run(30s);
    // The whole text is compared, so exactly one failure may be reported and the checks after it
    // must add nothing.
    EXPECT_EQ(run.f.app.errors, "acceptance group: spec-file\nNative smoke failed: " + c.failure + "\n") << c.name;
  }
}

TEST(AcceptanceImportedBlockPagesTest, aFileThatCannotBeOpenedFailsTheFirstCheck) {
  SpecFileRun run(std::nullopt, {});
  // This path is never created, so the variable is set but opening the file has to fail.
  EnvGuard variable("ZORLA_SMOKE_SPEC_FILE", (run.temp.path() / "missing.fig").string());
  run.launch();
  run.pages.run(10s);
  EXPECT_EQ(run.f.app.exitStatus, 1);
  EXPECT_NE(run.f.app.errors.find("Native smoke failed: the app opens the real design file\n"), std::string::npos)
      << run.f.app.errors;
}

}  // namespace
}  // namespace zorla
