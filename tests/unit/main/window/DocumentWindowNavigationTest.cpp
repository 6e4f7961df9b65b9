// The window as its web view's navigation and UI delegate.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "main/server/EditorLocation.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "main/window/RendererRecovery.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::StudioFixture;
using testing::TempFolder;

// The load tests compare this as whole text, so host, port and path must all match what the
// fixture's window asks for. The host matters too: the same page under "localhost" is refused
// further down.
constexpr const char* kStartPage = "http://127.0.0.1:51981/index.html";
constexpr const char* kArchiveUrl = "http://127.0.0.1:51981/tessaron-mcp.zip";

// Reads in binary mode so that no byte is translated on the way. A file that can't be opened gives
// an empty string, which then fails the comparison with the archive's bytes.
std::string readAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TEST(DocumentWindowNavigationTest, aNewNavigationMakesThePageNotReady) {
  StudioFixture f;
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("d"));
  ASSERT_TRUE(f.window().ready());
  // Starting a navigation takes back readiness but not the bootstrapped mark, so the two flags
  // must stay separate: the page is gone for now, yet the window has already had its first
  // document.
  f.web().startNavigation();
  EXPECT_FALSE(f.window().ready());
  EXPECT_TRUE(f.window().bootstrapped());
}

TEST(DocumentWindowNavigationTest, aLostRendererLoadsTheStartPageAgainOnTheNextTurn) {
  StudioFixture f;
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("d"));
  // Moving the clock before the crash gives the exit a time of its own, so the recorded 100s can't
  // be mistaken for a start value.
  f.queue.advance(100s);
  f.web().terminateProcess();
  EXPECT_FALSE(f.window().ready());
  EXPECT_EQ(f.web().loads().size(), 1u) << "not from inside the web view's signal";
  // The crash has merely queued the reload. Running the queue is what turns one load into two, the
  // second with the same address and timeout as the first.
  f.queue.runUntilIdle();
  EXPECT_EQ(f.web().loads(), (std::vector<std::string>{kStartPage, kStartPage}));
  EXPECT_EQ(f.web().timeout(), 60s);
  EXPECT_EQ(f.window().rendererExits(), (std::vector<std::chrono::nanoseconds>{100s}));
  // The reload is the application's own load, which the policy lets through.
  EXPECT_EQ(f.web().navigate(kStartPage, NavigationType::other), true);
  // Address and window are the same as in the check before, so the navigation type alone makes the
  // difference.
  EXPECT_EQ(f.web().navigate(kStartPage, NavigationType::reload), false);
}

// The page reloaded after its process died says once, when the window
// accepts it, that the last typing may be missing.
TEST(DocumentWindowNavigationTest, aPageBackFromALostRendererIsToldWhenTypingMayBeMissing) {
  const std::string notice = "return await window.__studioNative('external-notice',text);";
  // Counts the notices among the script calls kept since the last clear, and checks the text of
  // each one it counts. Calls with another body are passed over, since the window sends the page
  // other scripts too.
  auto told = [&](StudioFixture& f) {
    int count = 0;
    for (const auto& call : f.web().calls()) {
      if (call.body != notice) continue;
      EXPECT_EQ(call.arguments.at("text").as_string(), RendererRecovery::kTypingMayBeMissing);
      ++count;
    }
    return count;
  };
  // sinceEdit is the time from the last reported edit to the crash; told is how many notices the
  // reloaded page must get.
  struct Case {
    const char* name;
    bool editing;
    std::chrono::seconds sinceEdit;
    int told;
  };
  // The first and last rows differ in the editing flag alone: after 30 seconds an open field still
  // earns the notice, while an old edit no longer does. The middle row shows that a recent edit is
  // enough without an open field.
  const Case cases[] = {
      {"typing into a field", true, 30s, 1},
      {"an edit a moment before", false, 1s, 1},
      {"nothing edited lately", false, 30s, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StudioFixture f;
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("d", "Board", true));
    auto edited = StudioFixture::state("d", "Board", true);
    // This report carries the case's editing flag, and it is the last one before the crash, so
    // sinceEdit is measured from here.
    edited["revision"] = 2;
    edited["menu"] = json::Object{
        {"undo", true}, {"redo", false}, {"selection", false}, {"editing", c.editing}, {"checked", json::Array{}}};
    f.post(json::Object{{"type", "state"}, {"state", edited}});
    f.queue.advance(c.sinceEdit);
    f.web().terminateProcess();
    f.queue.runUntilIdle();
    // Drops the scripts sent before and during the crash, so that the count covers what the
    // reloaded page is sent from here on.
    f.web().calls().clear();
    // The new page reports the recovered document, then is accepted.
    f.makeReady(f.window(), StudioFixture::state("d", "Board", true));
    f.queue.runUntilIdle();
    EXPECT_EQ(told(f), c.told);
    // Later reports of the same page say nothing more.
    f.post(json::Object{{"type", "state"}, {"state", StudioFixture::state("d", "Board", false)}});
    // The calls are not cleared in between, so a second notice would raise the count from 1 to 2
    // and fail here.
    EXPECT_EQ(told(f), c.told);
  }
}

TEST(DocumentWindowNavigationTest, aCrashStormAsksBeforeLoadingAgain) {
  StudioFixture f;
  f.launch();
  // A reference to the window's own list, so the later checks see it grow to four and then empty
  // without asking for it again.
  auto& exits = f.window().rendererExits();
  // Crashes come at 10, 20 and 30 seconds. Each queue run lets the reload happen before the next
  // crash, giving one first load plus three reloads.
  for (int i = 0; i < 3; ++i) {
    f.queue.advance(10s);
    f.web().terminateProcess();
    f.queue.runUntilIdle();
  }
  EXPECT_EQ(f.web().loads().size(), 4u) << "three crashes ten seconds apart reload three times";
  EXPECT_TRUE(f.sheets.shown.empty());

  // This crash comes at 40 seconds, so all four exits lie within one minute. The exit is still
  // recorded, though the reload now waits for an answer.
  f.queue.advance(10s);
  f.web().terminateProcess();
  f.queue.runUntilIdle();
  EXPECT_EQ(f.web().loads().size(), 4u) << "the fourth within the minute does not reload";
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  const auto& sheet = f.sheets.shown[0];
  EXPECT_EQ(sheet.window, &f.window().window());
  EXPECT_EQ(sheet.alert.message, "The editor stopped repeatedly.");
  EXPECT_EQ(sheet.alert.informative, "Your latest local recovery copy is kept on this computer. Zorla will try again.");
  EXPECT_EQ(sheet.alert.buttons, std::vector<std::string>{"Try Again"});
  EXPECT_EQ(exits.size(), 4u);

  // Index 0 is the sole button. The answer empties the exit list and brings the fifth load; with
  // the old exits kept, the very next crash would ask again.
  f.sheets.answerNext(0);
  f.queue.runUntilIdle();
  EXPECT_TRUE(exits.empty());
  EXPECT_EQ(f.web().loads().size(), 5u);

  // The count starts again: three more crashes reload at once.
  for (int i = 0; i < 3; ++i) {
    f.queue.advance(1s);
    f.web().terminateProcess();
    f.queue.runUntilIdle();
  }
  // Five loads so far plus three reloads make eight, and the one sheet is still the one answered
  // above.
  EXPECT_EQ(f.web().loads().size(), 8u);
  EXPECT_EQ(f.sheets.shown.size(), 1u);
}

TEST(DocumentWindowNavigationTest, aCrashLongAfterTheLastCountsAlone) {
  StudioFixture f;
  f.launch();
  // Crashes come at 0, 10, 20 and 90 seconds. At the fourth, even the latest earlier exit is 70
  // seconds old, so the three are dropped and one remains. Without that pruning the list would
  // hold four and a sheet would appear.
  for (auto gap : {0s, 10s, 10s, 70s}) {
    f.queue.advance(gap);
    f.web().terminateProcess();
    f.queue.runUntilIdle();
  }
  EXPECT_EQ(f.web().loads().size(), 5u);
  EXPECT_TRUE(f.sheets.shown.empty());
  EXPECT_EQ(f.window().rendererExits().size(), 1u);
}

TEST(DocumentWindowNavigationTest, aWindowClosedBeforeItsReloadStaysClosed) {
  StudioFixture f;
  f.launch();
  // Opens a second window at index 1, so that closing it leaves the first one open.
  f.studio->command("new");
  // Held here so its web view can still be asked after the close; an
  // asynchronous step may hold a closed window just the same.
  auto window = f.studio->documents().at(1);
  auto& web = f.webOf(*window);
  web.terminateProcess();
  // The close must come after the crash and before the queue runs: the reload is then already
  // waiting when the window goes away, and has to notice that by itself.
  f.portOf(*window).close();
  f.queue.runUntilIdle();
  ASSERT_TRUE(window->isClosed());
  // One load is the window's first; a second would mean that the queued reload had ignored the
  // close.
  EXPECT_EQ(web.loads().size(), 1u);
}

TEST(DocumentWindowNavigationTest, navigationsFollowThePolicy) {
  StudioFixture f;
  f.launch();
  // The start page passes as a load of type other but not as a clicked link, and "localhost" fails
  // although type and path are right. The policy therefore looks at both type and address.
  EXPECT_EQ(f.web().navigate(kStartPage, NavigationType::other), true);
  EXPECT_EQ(f.web().navigate(kStartPage, NavigationType::linkClicked), false);
  EXPECT_EQ(f.web().navigate("http://localhost:51981/index.html", NavigationType::other), false);
  // A saved archive gets its panel on a later turn, so the queue has to run before the absence of
  // panels proves anything.
  f.queue.runUntilIdle();
  EXPECT_TRUE(f.panels.shown.empty());
}

// A launched Studio whose editor bundle is a real folder holding the archive.
struct ArchiveFixture {
  // Both folders are declared before the fixture. Members are destroyed in reverse order, so the
  // Studio goes first, while its bundle folder still exists.
  TempFolder bundle;
  TempFolder downloads;
  // The lengths are given because the second literal starts with a zero byte, which would
  // otherwise end it at once. Its 23 bytes are two non-text bytes and 21 characters; such content
  // shows up a copy made as text.
  std::string archive = std::string("PK\x03\x04", 4) + std::string("\x00\xff helper archive bytes", 23);
  // Held by pointer because the fixture needs the bundle's path and is built in the constructor
  // body, after the archive has been written.
  std::unique_ptr<StudioFixture> f;

  explicit ArchiveFixture(std::vector<std::string> args = {"zorla"}) {
    bundle.write("tessaron-mcp.zip", archive);
    f = std::make_unique<StudioFixture>(std::move(args), bundle.path());
    f->launch();
  }
};

TEST(DocumentWindowNavigationTest, theHelperArchiveIsSavedThroughAPanelByteForByte) {
  ArchiveFixture a;
  auto& f = *a.f;
  EXPECT_EQ(f.web().navigate(kArchiveUrl, NavigationType::linkClicked), false) << "the navigation is cancelled";
  EXPECT_TRUE(f.panels.shown.empty()) << "the panel comes after";
  f.queue.runUntilIdle();
  ASSERT_EQ(f.panels.shown.size(), 1u);
  const auto& panel = f.panels.shown[0];
  EXPECT_TRUE(panel.save);
  EXPECT_EQ(panel.window, &f.window().window());
  EXPECT_EQ(panel.saveRequest.name, "tessaron-mcp.zip");
  EXPECT_EQ(panel.saveRequest.extensions, std::vector<std::string>{"zip"});

  // The chosen name differs from the suggested one, which shows that the copy goes where the
  // panel's answer says.
  auto target = a.downloads / "helper.zip";
  f.panels.choose(target);
  f.queue.runUntilIdle();
  EXPECT_EQ(readAll(target), a.archive);
  EXPECT_TRUE(f.sheets.shown.empty());
}

TEST(DocumentWindowNavigationTest, aHelperArchiveThatCannotBeCopiedIsReported) {
  ArchiveFixture a;
  auto& f = *a.f;
  f.web().navigate(kArchiveUrl, NavigationType::linkClicked);
  f.queue.runUntilIdle();
  // The folder is never created, so the panel is accepted and the copy itself fails. The report
  // then names the file and its folder separately.
  f.panels.choose(a.downloads / "no-such-folder" / "helper.zip");
  f.queue.runUntilIdle();
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to save bundled ZIP");
  EXPECT_EQ(f.sheets.shown[0].alert.informative,
            "\u201Chelper.zip\u201D in " + (a.downloads / "no-such-folder").string() +
                ": The file or its folder does not exist.");
  EXPECT_EQ(f.sheets.shown[0].window, &f.window().window());

  // Cancelling does nothing at all.
  f.web().navigate(kArchiveUrl, NavigationType::linkClicked);
  f.queue.runUntilIdle();
  f.panels.cancelNext();
  f.queue.runUntilIdle();
  // The one sheet is still the report of the failed copy; a cancelled panel adds no second one.
  EXPECT_EQ(f.sheets.shown.size(), 1u);
}

TEST(DocumentWindowNavigationTest, selfTestsWithTheArchiveHookGetThePanelCancelledAndAreTold) {
  ArchiveFixture a({"zorla", "--acceptance-smoke-test"});
  auto& f = *a.f;
  std::vector<std::pair<std::string, int>> told;
  // The hook is set after the launch and before the click, since it is looked for when the archive
  // is asked for. It takes the file name and the panel's response.
  f.run->hooks().smokeBundleCompletion = [&](const std::string& name, int response) {
    told.emplace_back(name, response);
  };
  f.web().navigate(kArchiveUrl, NavigationType::linkClicked);
  f.queue.runUntilIdle();
  ASSERT_EQ(f.panels.shown.size(), 1u);
  EXPECT_TRUE(f.panels.shown[0].cancelledByProgram);
  // The cancelled panel reaches the hook as response 0, together with the suggested name, and just
  // once.
  EXPECT_EQ(told, (std::vector<std::pair<std::string, int>>{{"tessaron-mcp.zip", 0}}));
  EXPECT_FALSE(f.run->hooks().smokeBundleCompletion) << "used up";

  // Without the hook the panel waits for a person.
  f.web().navigate(kArchiveUrl, NavigationType::linkClicked);
  f.queue.runUntilIdle();
  ASSERT_EQ(f.panels.shown.size(), 2u);
  EXPECT_FALSE(f.panels.shown[1].answered);
}

TEST(DocumentWindowNavigationTest, newWindowsOpenWebAddressesInTheBrowserOnly) {
  StudioFixture f;
  f.launch();
  // Three requests go in and one address comes out: the mail address and the empty text are
  // dropped without an error. None of them may add a document, as the last check shows.
  f.web().requestNewWindow("https://example.com/docs");
  f.web().requestNewWindow("mailto:someone@example.com");
  f.web().requestNewWindow("");
  EXPECT_EQ(f.app.browsed, std::vector<std::string>{"https://example.com/docs"});
  EXPECT_EQ(f.studio->documents().size(), 1u);
}

TEST(DocumentWindowNavigationTest, alertsAreSheetsThatHoldThePageUntilAnswered) {
  StudioFixture f;
  f.launch();
  // The sheet appears within the call, with no queue run. The returned flag stays false until the
  // sheet is answered, and that is what keeps the page's script waiting.
  auto done = f.web().alert("Layer renamed");
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].window, &f.window().window());
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Layer renamed");
  EXPECT_EQ(f.sheets.shown[0].alert.informative, "");
  EXPECT_TRUE(f.sheets.shown[0].alert.buttons.empty()) << "the one standard button";
  EXPECT_FALSE(*done);
  f.sheets.answerNext(0);
  EXPECT_TRUE(*done);
}

TEST(DocumentWindowNavigationTest, fileInputsGetARealPanelAsTheWindowsSheet) {
  StudioFixture f;
  f.launch();
  // Whether a file input is served depends on the address the web view shows, so the test sets it
  // before asking.
  f.web().setUri(kStartPage);
  auto first = f.web().chooseFiles(true);
  ASSERT_EQ(f.panels.shown.size(), 1u);
  EXPECT_EQ(f.panels.shown[0].window, &f.window().window());
  EXPECT_TRUE(f.panels.shown[0].openRequest.multiple);
  EXPECT_TRUE(f.panels.shown[0].openRequest.extensions.empty()) << "no type filter";
  f.panels.answerNext(PanelAnswer{true, {"/a.png", "/b.png"}});
  f.queue.runUntilIdle();
  EXPECT_EQ(first->files, (std::vector<std::filesystem::path>{"/a.png", "/b.png"}));

  auto cancelled = f.web().chooseFiles(false);
  EXPECT_FALSE(f.panels.shown[1].openRequest.multiple);
  f.panels.cancelNext();
  f.queue.runUntilIdle();
  // Cancelling still answers the page, exactly once and with an empty list. A request left without
  // an answer would keep the file input waiting.
  EXPECT_EQ(cancelled->answers, 1);
  EXPECT_EQ(cancelled->files, std::vector<std::filesystem::path>{});
  EXPECT_EQ(f.hooks->choosersOpened, 2) << "a self-test run may answer each one instead";
}

TEST(DocumentWindowNavigationTest, fileInputsAreRefusedAtOnceOffTheEditorOriginOrUnderASheet) {
  StudioFixture f;
  f.launch();
  f.web().setUri("http://localhost:51981/index.html");
  auto offOrigin = f.web().chooseFiles(true);
  // The queue has not run yet, so the refusal was given inside the call itself, as an empty
  // answer.
  EXPECT_EQ(offOrigin->answers, 1);
  EXPECT_EQ(offOrigin->files, std::vector<std::filesystem::path>{});

  f.web().setUri(kStartPage);
  // The address is right this time. The error sheet now on the window is the sole reason for the
  // refusal, because a panel would need to be a sheet of the same window.
  f.studio->showError("Unable to open project", Error::own("Busy", 1), &f.window());
  auto underSheet = f.web().chooseFiles(true);
  EXPECT_EQ(underSheet->answers, 1);
  EXPECT_EQ(underSheet->files, std::vector<std::filesystem::path>{});
  EXPECT_TRUE(f.panels.shown.empty());
}

TEST(DocumentWindowNavigationTest, selfTestFileInputsAreCountedAndAnsweredFromTheHookOnce) {
  StudioFixture f({"zorla", "--acceptance-smoke-test"});
  f.launch();
  f.web().setUri(kStartPage);
  auto& hooks = f.run->hooks();
  // The files are handed over by the first request, which also empties the hook. Left in place,
  // they would answer the second request as well.
  hooks.smokeOpenFiles = std::vector<std::filesystem::path>{"/fixtures/one.json", "/fixtures/two.json"};
  auto answered = f.web().chooseFiles(true);
  EXPECT_EQ(answered->files, (std::vector<std::filesystem::path>{"/fixtures/one.json", "/fixtures/two.json"}));
  EXPECT_EQ(hooks.smokeOpenPanels, 1);
  EXPECT_FALSE(hooks.smokeOpenFiles);
  EXPECT_TRUE(f.panels.shown.empty()) << "no panel";

  // The hook is empty now, so this request goes on to a panel. It is counted all the same, which
  // brings the total to 2.
  auto second = f.web().chooseFiles(true);
  EXPECT_EQ(hooks.smokeOpenPanels, 2);
  ASSERT_EQ(f.panels.shown.size(), 1u) << "a real panel";
  // No value means not answered yet; the empty list checked below means answered with no files.
  // The two must not be mixed up.
  EXPECT_FALSE(second->files);
  f.queue.runUntilIdle();
  EXPECT_TRUE(f.panels.shown[0].cancelledByProgram) << "cancelled on the next turn";
  EXPECT_EQ(second->files, std::vector<std::filesystem::path>{});
}

TEST(DocumentWindowNavigationTest, aPinchReachesAReadyPageInOrderAndNothingElseDoes) {
  StudioFixture f;
  f.launch();
  f.web().pinch(PinchPhase::begin, 1, 10, 20);
  EXPECT_TRUE(f.web().calls().empty()) << "no page to take it yet";
  f.makeReady(f.window(), StudioFixture::state("d"));
  // Clears the scripts sent while the page became ready, so that what remains comes from the
  // pinches below.
  f.web().calls().clear();
  f.web().pinch(PinchPhase::begin, 1, 300, 200);
  f.web().pinch(PinchPhase::change, 1.5, 300.5, 200);
  // A scale that is not a number, and on the next line an infinite position, are dropped because
  // JSON has no form for either. The gesture goes on: of five events three arrive, and the end is
  // among them.
  f.web().pinch(PinchPhase::change, std::nan(""), 300, 200);
  f.web().pinch(PinchPhase::change, 2, 300, std::numeric_limits<double>::infinity());
  f.web().pinch(PinchPhase::end, 1.5, 300, 200);
  std::vector<json::Object> sent;
  for (const auto& call : f.web().calls()) {
    EXPECT_EQ(call.body, DocumentWindow::kGestureScript);
    sent.push_back(call.arguments);
  }
  EXPECT_EQ(sent, (std::vector<json::Object>{
                      {{"phase", "begin"}, {"scale", 1.0}, {"x", 300.0}, {"y", 200.0}},
                      {{"phase", "change"}, {"scale", 1.5}, {"x", 300.5}, {"y", 200.0}},
                      {{"phase", "end"}, {"scale", 1.5}, {"x", 300.0}, {"y", 200.0}},
                  }));
}

}  // namespace
}  // namespace zorla
