// Opening a version link: where it waits, which window receives it, what is
// opened for it, and the one alert each failure ends in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "main/bridge/PageError.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::StudioFixture;
using testing::TempFolder;

// linkCalls compares recorded script bodies with this text by plain equality. If the script the
// application runs changes by even a space, the helper finds no calls at all, and tests that
// expect an empty list would then pass for the wrong reason.
constexpr const char* kPageCall = "return await window.__studioNative('version-link',value);";
constexpr const char* kCannotOpen = "This version link cannot be opened.";
constexpr const char* kNotALink = "It is not a Zorla version link.";
constexpr const char* kNotFound =
    "Open the project it belongs to, then use the link again. The saved version stays on this computer.";
constexpr const char* kNotReady = "Zorla could not finish opening the project.";

// The percent-encoded form of a small JSON array: for "doc-1" the part after the colon decodes to
// [1,"doc-1","snap-7"]. The id is pasted in without encoding, so pass plain letters, digits and
// hyphens.
std::string linkTo(const std::string& documentId) {
  return "zorla-version:%5B1%2C%22" + documentId + "%22%2C%22snap-7%22%5D";
}

// The smallest project text these tests need. The id is what ties a file to a link; it goes into
// the JSON unescaped, so it must not contain quotes or backslashes.
std::string projectText(const std::string& id) {
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":"Board","pages":[]})";
}

// Stands in for the desktop: it keeps the callback the application registers, and a test then
// plays an arriving link by calling that callback itself.
class Links final : public LinkSource {
 public:
  void deliverLinks(std::string_view scheme, std::function<void(std::string)> receive) override {
    schemes.emplace_back(scheme);
    receiver = std::move(receive);
  }
  std::vector<std::string> schemes;
  // Empty until the launch has registered a handler, which is why LinkFixture::receive checks it
  // before calling.
  std::function<void(std::string)> receiver;
};

class Recents final : public RecentProjects {
 public:
  std::vector<std::filesystem::path> documents() const override { return files; }
  void clear() override { files.clear(); }
  std::vector<std::filesystem::path> files;
};

// Adds fake link and recent-file services to the studio fixture. The services hold plain pointers
// to the members here, and they are set in the constructor because the launch already uses the
// link source to register its handler.
struct LinkFixture : StudioFixture {
  Links links;
  Recents recents;
  TempFolder dir;

  LinkFixture() {
    studio->services().links = &links;
    studio->services().recentProjects = &recents;
  }
  // Launches and makes the first window ready showing `documentId`.
  void launchShowing(const std::string& documentId) {
    launch();
    makeReady(window(0), state(documentId));
  }
  // Hands over a link and runs the work that is due, without moving the clock. Whatever depends on
  // a retry needs a further queue.advance in the test. The ASSERT leaves this helper alone, so a
  // test carries on after it fails.
  void receive(const std::string& link) {
    ASSERT_TRUE(links.receiver) << "no version-link handler was registered";
    links.receiver(link);
    queue.runUntilIdle();
  }
  // The version-link page calls window `i` has received.
  std::vector<FakeWebPort::Call*> linkCalls(std::size_t i) {
    // Pointers to the port's own recorded calls rather than copies, so that a test can answer one
    // through its done callback.
    std::vector<FakeWebPort::Call*> out;
    for (auto& call : web(i).calls()) {
      if (call.body == kPageCall) out.push_back(&call);
    }
    return out;
  }
  // The explanatory text of each alert shown so far, in order. It also fails the test when an
  // alert carries another title, so a test that expects a different alert must take it off the
  // list before calling this.
  std::vector<std::string> refusals() const {
    std::vector<std::string> out;
    for (const auto& shown : sheets.shown) {
      EXPECT_EQ(shown.alert.message, kCannotOpen);
      out.push_back(shown.alert.informative);
    }
    return out;
  }
};

TEST(VersionLinksTest, launchRegistersTheSchemeAndAReadyWindowGetsTheLinkAsReceived) {
  LinkFixture f;
  f.launchShowing("doc-1");
  EXPECT_EQ(f.links.schemes, (std::vector<std::string>{"zorla-version"}));
  // The launch may already have raised the window and activated the application, so the counts are
  // taken here and the checks below look for an increase of exactly one.
  int presented = f.windowPort(0).presented();
  int activations = f.app.activations;
  // Received exactly as the desktop handed it over, undecoded.
  const std::string link = "zorla-version:[1,%22doc-1%22,%22snap%207%22]";
  f.receive(link);
  auto calls = f.linkCalls(0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]->arguments, (json::Object{{"value", link}}));
  EXPECT_EQ(f.windowPort(0).presented(), presented + 1);
  EXPECT_EQ(f.app.activations, activations + 1);
  // The page accepts the link. The second that follows gives a late retry or alert the chance to
  // show up before the refusals are checked.
  calls[0]->done(PageResult(std::optional<json::Value>(json::Value(true))));
  f.queue.advance(1s);
  EXPECT_TRUE(f.refusals().empty());
}

TEST(VersionLinksTest, aLinkReceivedDuringLaunchWaitsAndIsDeliveredOnceTheWindowIsReady) {
  LinkFixture f;
  // The launch steps are called one by one instead of through launch(), because the time between
  // them and finishLaunching is what is under test: both the file and the link have to wait in it.
  f.studio->applicationWillFinishLaunching();
  f.studio->applicationDidFinishLaunching();
  // The project comes up with the launch, as a file handed over with it.
  f.studio->openFiles({f.dir.write("Plan.ixa", projectText("doc-1"))});
  f.receive(linkTo("doc-1"));
  // Well within the 30 second limit that the failure cases below measure, so the link is still
  // waiting and has not been refused.
  f.queue.advance(5s);
  EXPECT_TRUE(f.studio->documents().empty());
  // This ends the launch and lets the held file open. The link still has to wait after it, since
  // the window exists but its page has not reported ready.
  f.studio->finishLaunching(std::nullopt);
  f.queue.advance(2s);
  ASSERT_EQ(f.studio->documents().size(), 1u);
  EXPECT_TRUE(f.linkCalls(0).empty()) << "the page is not ready yet";
  f.makeReady(f.window(0), StudioFixture::state("doc-1"));
  // One retry interval: a waiting link is tried again every 250 ms, so a single step is enough
  // once the page is ready.
  f.queue.advance(250ms);
  EXPECT_EQ(f.linkCalls(0).size(), 1u);
  // Longer than any retry could still be running, which shows that delivery ended the retries.
  f.queue.advance(30s);
  EXPECT_EQ(f.linkCalls(0).size(), 1u) << "delivered once";
  EXPECT_TRUE(f.refusals().empty());
}

TEST(VersionLinksTest, theFirstWindowShowingTheProjectByStateOrSessionReceivesIt) {
  LinkFixture f;
  f.launchShowing("other");
  // A document id in the session is enough for a window to count as showing the project, even
  // before its page has reported any state.
  WindowSession opened = WindowSession::fresh();
  opened.documentId = "doc-1";
  // The earlier window was opened for the project and is still loading; a
  // later one already reports it. The earlier one is waited for.
  auto earlier = f.studio->createWindow(opened, {});
  // Window 0 shows another project, window 1 is the loading one and window 2 is about to report
  // the project. The indexes in the checks below follow this order of creation.
  auto later = f.studio->createWindow(WindowSession::fresh(), {});
  f.makeReady(*later, StudioFixture::state("doc-1"));
  f.receive(linkTo("doc-1"));
  f.queue.advance(1s);
  EXPECT_TRUE(f.linkCalls(1).empty());
  EXPECT_TRUE(f.linkCalls(2).empty());
  f.makeReady(*earlier, StudioFixture::state("doc-1"));
  f.queue.advance(250ms);
  EXPECT_EQ(f.linkCalls(1).size(), 1u);
  // Two ready windows of the project: the earlier one, again.
  f.receive(linkTo("doc-1"));
  // No clock step is needed here: the window is ready, so the link went out while receive ran the
  // queue.
  EXPECT_EQ(f.linkCalls(1).size(), 2u);
  EXPECT_TRUE(f.linkCalls(2).empty());
  EXPECT_TRUE(f.linkCalls(0).empty());
  EXPECT_TRUE(f.refusals().empty());
}

TEST(VersionLinksTest, aClosedProjectOpensFromTheRecentFilesAndGetsTheLinkWhenReady) {
  LinkFixture f;
  f.launchShowing("other");
  // The upper-case extension shows that project files are recognised whatever the case of their
  // suffix.
  auto target = f.dir.write("Target.IXA", projectText("doc-1"));
  // Each entry before the target is a reason to move on: the right id under a wrong extension, a
  // file that does not exist, text that is not valid JSON, and a valid project with another id.
  // None of them may stop the search or raise an alert.
  f.recents.files = {f.dir.write("notes.txt", projectText("doc-1")), f.dir / "Missing.ixa",
                     f.dir.write("Broken.ixa", "{"), f.dir.write("Other.ixa", projectText("doc-2")), target};
  f.receive(linkTo("doc-1"));
  ASSERT_EQ(f.studio->documents().size(), 2u);
  // The session holds the resolved path, so the expected one is resolved too; the temporary folder
  // may itself be reached through a link.
  EXPECT_EQ(f.window(1).session().file, std::filesystem::canonical(target));
  EXPECT_TRUE(f.linkCalls(1).empty());
  // The new window stays unready through several retries. They must go on waiting for it and not
  // open the file again.
  f.queue.advance(3s);
  f.makeReady(f.window(1), StudioFixture::state("doc-1"));
  f.queue.advance(250ms);
  EXPECT_EQ(f.linkCalls(1).size(), 1u);
  EXPECT_EQ(f.studio->documents().size(), 2u) << "the recent file is opened once";
  EXPECT_TRUE(f.refusals().empty());
}

TEST(VersionLinksTest, onlyTheFirstTenRecentProjectFilesAreSearchedUnlessTheSelfTestListsThem) {
  LinkFixture f;
  // Gives 12 project files, with ".Ixa" for 0, 3, 6 and 9, and a ".fig" after 0, 4 and 8. The
  // first ten project files are 0 to 9. Had the ".fig" entries used up places, the tenth place
  // would have gone to number 7. None of the paths exist, so the list is made without looking at
  // the disk.
  for (int i = 0; i < 12; ++i) {
    f.recents.files.push_back("/p/" + std::to_string(i) + (i % 3 == 0 ? ".Ixa" : ".ixa"));
    if (i % 4 == 0) f.recents.files.push_back("/p/" + std::to_string(i) + ".fig");
  }
  auto searched = f.studio->versionLinks().recentProjects();
  ASSERT_EQ(searched.size(), 10u);
  EXPECT_EQ(searched.front(), "/p/0.Ixa");
  EXPECT_EQ(searched.back(), "/p/9.Ixa");
  // The hook's list replaces the recent files altogether and is not filtered by extension.
  f.hooks->projects = std::vector<std::filesystem::path>{"/t/a.fig", "/t/b.json"};
  EXPECT_EQ(f.studio->versionLinks().recentProjects(), (std::vector<std::filesystem::path>{"/t/a.fig", "/t/b.json"}));

  // The project as the eleventh recent project file is not found.
  LinkFixture g;
  g.launchShowing("other");
  // These ten files take up all the places in the search, so the matching project after them is
  // never reached and the link is refused as not found.
  for (int i = 0; i < 10; ++i) g.recents.files.push_back(g.dir.write(std::to_string(i) + ".ixa", projectText("x")));
  g.recents.files.push_back(g.dir.write("late.ixa", projectText("doc-1")));
  g.receive(linkTo("doc-1"));
  EXPECT_EQ(g.studio->documents().size(), 1u);
  EXPECT_EQ(g.refusals(), (std::vector<std::string>{kNotFound}));
}

TEST(VersionLinksTest, eachFailureEndsInOneRefusal) {
  // One way to fail. act brings the failure about, and the loop below then makes the same checks
  // for each case.
  struct Case {
    const char* what;
    std::function<void(LinkFixture&)> act;
    std::string reason;
    // The alert is a sheet on the first window, else application-modal.
    bool sheet;
  };
  const Case cases[] = {
      {"not a version link, before launch", [](LinkFixture& f) {
         // The launch has gone far enough to register the handler but no further. A malformed link
         // is refused straight away instead of waiting for the launch, and with no window yet the
         // alert has no parent.
         f.studio->applicationWillFinishLaunching();
         f.receive("https://example.com/");
       }, kNotALink, false},
      {"no open or recent project", [](LinkFixture& f) {
         f.launchShowing("other");
         f.receive(linkTo("doc-1"));
       }, kNotFound, true},
      {"the recent file fails to open", [](LinkFixture& f) {
         f.launchShowing("other");
         // A project's text under a design file's name: found by the search,
         // refused by the opening, which shows its own alert first.
         f.hooks->projects =
             std::vector<std::filesystem::path>{f.dir.write("Target.fig", projectText("doc-1"))};
         f.receive(linkTo("doc-1"));
         // The failed opening shows its own alert and the refusal follows. The first is checked
         // and removed here, because the shared checks below accept a single alert and expect the
         // refusal's title.
         ASSERT_EQ(f.sheets.shown.size(), 2u);
         EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to open project");
         f.sheets.shown.erase(f.sheets.shown.begin());
       }, kNotFound, true},
      {"the window never becomes ready", [](LinkFixture& f) {
         f.launch();
         WindowSession session = WindowSession::fresh();
         session.documentId = "doc-1";
         f.studio->createWindow(session, {});
         f.receive(linkTo("doc-1"));
         // 119 steps of 250 ms make 29750 ms. The next step reaches 30000 ms, the 120th retry,
         // where waiting gives up.
         f.queue.advance(29750ms);
         EXPECT_TRUE(f.refusals().empty()) << "119 retries in, it still waits";
         f.queue.advance(250ms);
       }, kNotReady, true},
      {"launch never completes", [](LinkFixture& f) {
         f.studio->applicationWillFinishLaunching();
         f.receive(linkTo("doc-1"));
         // Waiting for the launch has the same 30 second limit as waiting for a page.
         f.queue.advance(29750ms);
         EXPECT_TRUE(f.refusals().empty());
         f.queue.advance(250ms);
       }, kNotReady, false},
      {"the page call fails", [](LinkFixture& f) {
         f.launchShowing("doc-1");
         f.receive(linkTo("doc-1"));
         ASSERT_EQ(f.linkCalls(0).size(), 1u);
         // The expected reason is built from an error with an empty message, so the alert shows
         // the general description and not the wording that came from the page.
         f.linkCalls(0)[0]->done(PageResult(pageScriptError("This version belongs to another project.")));
       }, pageScriptError("").localizedDescription(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LinkFixture f;
    c.act(f);
    // Twice the longest wait, so a second alert from a leftover retry would be on the list by now.
    f.queue.advance(60s);
    EXPECT_EQ(f.refusals(), (std::vector<std::string>{c.reason}));
    ASSERT_EQ(f.sheets.shown.size(), 1u);
    if (c.sheet) {
      ASSERT_TRUE(f.studio->active());
      EXPECT_EQ(f.sheets.shown[0].window, &f.studio->active()->window());
    } else {
      EXPECT_EQ(f.sheets.shown[0].window, nullptr);
    }
  }
}

TEST(VersionLinksTest, theSchemesDeclaredAreThoseOfTheEntryShippedBesideTheEditorBundle) {
  // The source tree: packaging/ beside editor/.
  StudioFixture source({"zorla"}, std::filesystem::path(ZORLA_SOURCE_DIR) / "editor");
  // The same scheme the launch registers with the link source. If the packaged entry and the code
  // drift apart, this is the test to notice.
  EXPECT_EQ(source.studio->versionLinks().declaredUrlSchemes(), (std::vector<std::string>{"zorla-version"}));

  // An installed copy: share/applications beside share/zorla/editor.
  TempFolder prefix;
  std::filesystem::create_directories(prefix / "share/zorla/editor");
  StudioFixture installed({"zorla"}, prefix / "share/zorla/editor");
  EXPECT_TRUE(installed.studio->versionLinks().declaredUrlSchemes().empty()) << "no entry installed";
  // The entry is written after the fixture was built and after a first call found nothing, so the
  // schemes are read afresh when asked for. The plain file type in MimeType is not a scheme and is
  // left out; what follows "x-scheme-handler/" becomes the scheme.
  prefix.write("share/applications/com.dravenholt.Zorla.desktop",
               "[Desktop Entry]\nExec=zorla %U\nMimeType=application/x-zorla-project;x-scheme-handler/other;\n");
  EXPECT_EQ(installed.studio->versionLinks().declaredUrlSchemes(), (std::vector<std::string>{"other"}));
}

}  // namespace
}  // namespace zorla
