// The probe font, and the integration run's font step over fakes: a page
// that answers every wait, a font registry whose families follow what the
// step registers, and a user font folder of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "main/selftest/integration/ProbeFont.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using testing::TempFolder;

const std::filesystem::path kEditor = std::filesystem::path(ZORLA_SOURCE_DIR) / "editor";

TEST(ProbeFontTest, replacesEveryUtf16FamilyRunAndNothingElse) {
  const std::string caveat = ProbeFont::utf16be("Caveat"), qorvin = ProbeFont::utf16be("Qorvin");
  ASSERT_EQ(caveat, std::string("\0C\0a\0v\0e\0a\0t", 12));
  struct Case {
    std::string font, probe;
  };
  const Case cases[] = {
      {"no family here, not even Caveat in one byte", "no family here, not even Caveat in one byte"},
      {"head" + caveat + "tail", "head" + qorvin + "tail"},
      {caveat + caveat + "\x01" + caveat + "Caveat", qorvin + qorvin + "\x01" + qorvin + "Caveat"},
      // A run that only starts inside a replaced one is not there afterwards.
      {caveat.substr(0, 11), caveat.substr(0, 11)},
  };
  for (const auto& c : cases) EXPECT_EQ(ProbeFont::renamed(c.font), c.probe) << c.font.size();
}

TEST(ProbeFontTest, shippedFixtureHoldsItsFamilyOnlyInUtf16) {
  auto font = testing::readFile(kEditor / ProbeFont::kFixture);
  ASSERT_GT(font.size(), 1000u);
  auto probe = ProbeFont::renamed(font);
  EXPECT_EQ(probe.size(), font.size());
  EXPECT_EQ(probe.find(ProbeFont::utf16be("Caveat")), std::string::npos);
  EXPECT_NE(probe.find(ProbeFont::utf16be("Qorvin")), std::string::npos);
  EXPECT_EQ(font.find("Caveat"), std::string::npos) << "a one-byte name would keep the family for fontconfig";
}

// The integration window ready with the fixture project, and the step run
// on it with a page that answers: waits succeed, the font list answers
// `listed`.
struct FontStep {
  explicit FontStep(bool listed = true) : listed(listed) {
    f.fonts.userFonts = home.path() / "data" / "fonts";
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("native-integration", "Integration"));
    f.run->hooks().smokeDirectory = scratch.path();
    f.web().onCall = [this](const FakeWebPort::Call& call) { bodies.push_back(call.body); };
  }

  void run() {
    f.run->integrationFonts(f.studio->documents()[0], [this] { ++nexts; });
    // Each answer comes on a later turn, as the page's would.
    for (int turns = 0; turns < 100 && !f.app.exitStatus; ++turns) {
      f.queue.runUntilIdle();
      auto& calls = f.web().calls();
      if (calls.empty()) break;
      auto call = std::move(calls.front());
      calls.pop_front();
      // The registry lists the probe family exactly while it is registered
      // or copied into the user's folder.
      bool copied = std::filesystem::exists(f.fonts.userFonts / "ZorlaSmokeProbe.ttf");
      bool registered = f.fonts.registered.size() > f.fonts.unregistered.size();
      f.fonts.familyNames = registered || copied ? std::vector<std::string>{"DejaVu Sans", "Qorvin"}
                                                 : std::vector<std::string>{"DejaVu Sans"};
      copiesSeen.push_back(copied);
      bool fontsList = call.body.find("desktop.fonts()") != std::string::npos;
      call.done(std::optional<json::Value>(fontsList ? json::Value(listed) : json::Value(true)));
    }
    f.queue.runUntilIdle();
  }

  bool listed;
  TempFolder home, scratch;
  StudioFixture f{{"zorla", "--integration-smoke-test"}, kEditor};
  std::vector<std::string> bodies;
  std::vector<bool> copiesSeen;
  int nexts = 0;
};

TEST(IntegrationFontsTest, processAndUserFontsComeAndGoWhileThePageWatches) {
  FontStep step;
  step.run();
  EXPECT_EQ(step.f.app.errors, "");
  EXPECT_EQ(step.nexts, 1);
  EXPECT_EQ(step.f.run->hooks().smokeChecks,
            (std::vector<std::string>{
                "font fixture family starts uninstalled",
                "renderer reports the uninstalled family as missing",
                "Core Text lists the newly registered family",
                "renderer clears the missing font without reopening after installation",
                "native font list includes the new family",
                "renderer reports removal of an installed family",
                "a font file installed in the user font folder clears the missing font without reopening",
                "removing it from the folder reports it missing again",
            }));
  // The probe written to the scratch folder is the renamed fixture; it was
  // registered once and unregistered once.
  auto probe = step.scratch.path() / "Probe.ttf";
  EXPECT_EQ(testing::readFile(probe), ProbeFont::renamed(testing::readFile(kEditor / ProbeFont::kFixture)));
  EXPECT_EQ(step.f.fonts.registered, std::vector<std::filesystem::path>{probe});
  EXPECT_EQ(step.f.fonts.unregistered, std::vector<std::filesystem::path>{probe});
  // Five page waits and the font list; the copy was there only for the
  // wait that it resolves, and the folder holds none afterwards.
  ASSERT_EQ(step.bodies.size(), 6u);
  EXPECT_NE(step.bodies[2].find("desktop.fonts()"), std::string::npos);
  EXPECT_EQ(step.copiesSeen, (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_FALSE(std::filesystem::exists(step.f.fonts.userFonts / "ZorlaSmokeProbe.ttf"));
}

TEST(IntegrationFontsTest, failures) {
  struct Case {
    const char* name;
    std::function<void(FontStep&)> before;
    bool listed;
    std::string failure;
  };
  const Case cases[] = {
      {"the family is installed already", [](FontStep& s) { s.f.fonts.familyNames = {"Qorvin"}; }, true,
       "font fixture family starts uninstalled"},
      {"the page's font list lacks it", nullptr, false, "native font list includes the new family"},
      {"a stale copy in the way is replaced",
       [](FontStep& s) {
         std::filesystem::create_directories(s.f.fonts.userFonts);
         testing::writeFile(s.f.fonts.userFonts / "ZorlaSmokeProbe.ttf", "old");
       },
       true, ""},
  };
  for (const auto& c : cases) {
    FontStep step(c.listed);
    if (c.before) c.before(step);
    step.run();
    EXPECT_EQ(step.f.app.errors, c.failure.empty() ? "" : "Native smoke failed: " + c.failure + "\n") << c.name;
    EXPECT_EQ(step.nexts, c.failure.empty() ? 1 : 0) << c.name;
  }
}

TEST(IntegrationFontsTest, unreadableFixtureEndsTheRun) {
  TempFolder empty;
  StudioFixture f({"zorla", "--integration-smoke-test"}, empty.path());
  f.launch();
  f.run->hooks().smokeDirectory = empty.path();
  int nexts = 0;
  f.run->integrationFonts(f.studio->documents()[0], [&] { ++nexts; });
  EXPECT_EQ(f.app.errors, "Native smoke failed: font fixture\n");
  EXPECT_EQ(nexts, 0);
}

}  // namespace
}  // namespace zorla
