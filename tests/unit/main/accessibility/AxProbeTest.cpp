/*
 * Checks AxProbe against an accessibility tree held in memory. Shell builds the tree in its
 * constructor, tests alter parts of it, and probe() reads it into a Report. The application is
 * picked by process id, its windows are read next, and the walk goes down from them. The page is a
 * separate tree listed in tree.roots, joined beneath the childless web view when its document has
 * the expected title. The last tests pass Reports through toJson and parse, which must give back
 * an equal Report and refuse altered text.
 */
#include "main/accessibility/AxProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakeAxTree.h"

namespace zorla {
namespace {

using testing::FakeAxTree;

constexpr long kPid = 42;
constexpr const char* kDocumentName = "Accessible — Zorla";

// Our application as GTK 4.8 shows it: a frame holding the content and a
// childless web view; the page on its web process's own bus name, a filler
// root over a scroll pane over the document and three buttons that answer
// with role numbers only.
struct Shell {
  FakeAxTree tree;
  AxNode application, frame, webView, pageRoot, document;

  Shell() {
    application = tree.named(75, "application", "zorla");
    tree.listed = AxApplications{0, {AxApplication{application, kPid, ":1.0"}}};
    frame = tree.under(application, tree.named(FakeAxTree::kFrame, "frame", "Accessible"));
    auto content = tree.under(frame, tree.named(FakeAxTree::kFiller, "filler", "ZorlaContent"));
    webView = tree.under(content, tree.named(FakeAxTree::kFiller, "filler", "WebKitWebView"));
    pageRoot = page(kDocumentName, {"Undo", "Redo", "Frame"});
    // The root's owner ":1.2" differs from the application's ":1.0", and this difference makes the
    // report say otherConnection.
    tree.roots = {AxPageRoot{pageRoot, "org.webkit.app-x.WebProcess-1", ":1.2"}};
  }

  // Builds a page that hangs under no window, so a probe can reach it only through tree.roots.
  // Each call also points document at the new page's document.
  AxNode page(const std::string& title, const std::vector<std::string>& buttons) {
    // These nodes carry a role number but no role name, so counting "push button" or "document
    // web" works only if the probe turns the number into the name.
    auto root = tree.numbered(FakeAxTree::kFiller, "");
    auto scroll = tree.under(root, tree.numbered(FakeAxTree::kScrollPane, ""));
    document = tree.under(scroll, tree.numbered(FakeAxTree::kDocumentWeb, title));
    for (const auto& button : buttons) tree.under(document, tree.numbered(FakeAxTree::kPushButton, button));
    return root;
  }

  AxProbe::Report probe(long pid = kPid) { return AxProbe::probe(tree, pid, kDocumentName); }
};

TEST(AxProbeTest, JoinsThePageUnderTheWebViewAndNamesItsRolesFromTheirNumbers) {
  Shell shell;
  auto report = shell.probe();
  EXPECT_TRUE(report.application);
  EXPECT_TRUE(report.trusted);
  EXPECT_EQ(report.windows, 1);
  EXPECT_EQ(report.title, "Accessible");
  EXPECT_EQ(report.count("push button"), 3);
  EXPECT_EQ(report.count("document web"), 1);
  EXPECT_EQ(report.count("filler"), 3);
  // frame, content, web view, and the page's six elements.
  EXPECT_EQ(report.visited, 9);
  EXPECT_TRUE(report.webView);
  EXPECT_EQ(report.webViewChildren, 0);
  ASSERT_TRUE(report.page);
  EXPECT_EQ(report.page->busName, "org.webkit.app-x.WebProcess-1");
  EXPECT_TRUE(report.page->otherConnection);
  EXPECT_TRUE(report.page->document);
  EXPECT_TRUE(report.page->joined);
  EXPECT_EQ(report.readError, 0);
}

TEST(AxProbeTest, ReadsOnlyTheApplicationWithOurProcessId) {
  Shell shell;
  auto other = shell.tree.named(75, "application", "other");
  shell.tree.under(other, shell.tree.named(FakeAxTree::kFrame, "frame", "Other"));
  // The other application goes first, so taking the first entry instead of comparing process ids
  // would report the title "Other".
  shell.tree.listed.applications.insert(shell.tree.listed.applications.begin(), AxApplication{other, 7, ":1.5"});
  EXPECT_EQ(shell.probe().title, "Accessible");

  auto missing = shell.probe(99);
  EXPECT_FALSE(missing.application);
  EXPECT_TRUE(missing.trusted);
  EXPECT_EQ(missing.visited, 0);
}

TEST(AxProbeTest, AnUnreadableBusIsNotTrustedAndReadsNothing) {
  Shell shell;
  // The list still holds our application; the error alone must stop the probe before it reads an
  // element.
  shell.tree.listed.error = 9;
  auto report = shell.probe();
  EXPECT_FALSE(report.trusted);
  EXPECT_FALSE(report.application);
  EXPECT_EQ(report.windowsError, 9);
  EXPECT_EQ(shell.tree.reads, 0);
}

TEST(AxProbeTest, WindowsThatCannotBeReadOrAreNoneStopBeforeTheWalk) {
  struct Case {
    int error;
    bool removeWindow;
    int windowsError;
  };
  // In the first case the frame is still there but reading it fails with 5; in the second the read
  // succeeds and finds nothing. The page root stays listed in both, yet no page is reported
  // because the walk never starts.
  for (const auto& c : {Case{5, false, 5}, Case{0, true, 0}}) {
    Shell shell;
    shell.tree.element(shell.application).childrenError = c.error;
    if (c.removeWindow) shell.tree.element(shell.application).children.clear();
    auto report = shell.probe();
    EXPECT_TRUE(report.application);
    EXPECT_EQ(report.windowsError, c.windowsError);
    EXPECT_EQ(report.windows, 0);
    EXPECT_EQ(report.visited, 0);
    EXPECT_FALSE(report.page);
  }
}

TEST(AxProbeTest, ThePageRootIsTheOneHoldingOurDocument) {
  Shell shell;
  auto other = shell.page("Other — Zorla", {"A", "B", "C", "D"});
  // The other page is first in the list and has four buttons, so a count of 3 shows that it was
  // neither chosen nor added to ours.
  shell.tree.roots.insert(shell.tree.roots.begin(), AxPageRoot{other, "org.webkit.app-y.WebProcess-2", ":1.3"});
  auto report = shell.probe();
  ASSERT_TRUE(report.page);
  EXPECT_EQ(report.page->busName, "org.webkit.app-x.WebProcess-1");
  EXPECT_EQ(report.count("push button"), 3);

  shell.tree.roots = {AxPageRoot{other, "org.webkit.app-y.WebProcess-2", ":1.3"}};
  auto none = shell.probe();
  EXPECT_FALSE(none.page);
  // Finding no matching page is a normal result, not a failed read, so the error stays 0.
  EXPECT_FALSE(none.readError);
  EXPECT_EQ(none.count("push button"), 0);
}

TEST(AxProbeTest, ARootServedByOurOwnConnectionIsNotAnotherProcesss) {
  Shell shell;
  // Only the owner changes here. The bus name still looks like a web process's, so otherConnection
  // must come from comparing owners.
  shell.tree.roots.front().owner = ":1.0";
  auto report = shell.probe();
  ASSERT_TRUE(report.page);
  EXPECT_FALSE(report.page->otherConnection);
  EXPECT_TRUE(report.page->joined);
}

TEST(AxProbeTest, AWebViewWithItsOwnChildKeepsItAndReadsItsChildren) {
  Shell shell;
  shell.tree.roots.clear();
  auto child = shell.tree.under(shell.webView, shell.tree.numbered(85, ""));
  // The failure sits below the web view's child, so it shows up as readError from the walk and not
  // as windowsError. With a child of its own the web view needs no page joined in.
  shell.tree.element(child).childrenError = 7;
  auto report = shell.probe();
  EXPECT_EQ(report.webViewChildren, 1);
  EXPECT_FALSE(report.page);
  EXPECT_EQ(report.readError, 7);
}

TEST(AxProbeTest, TheWalkStopsAtItsBudgetAndDepth) {
  Shell wide;
  for (int i = 0; i < 2500; ++i) wide.tree.under(wide.frame, wide.tree.named(FakeAxTree::kPushButton, "push button", "b"));
  auto cut = wide.probe();
  EXPECT_EQ(cut.visited, AxProbe::kBudget);
  // The frame and its first two children (content, web view, whose page
  // joins in) come first; the buttons take what is left.
  EXPECT_EQ(cut.count("push button"), AxProbe::kBudget - 9 + 3);

  Shell deep;
  AxNode parent = deep.frame;
  for (int i = 0; i < 50; ++i) parent = deep.tree.under(parent, deep.tree.named(FakeAxTree::kPanel, "panel", ""));
  // Keeps just the outermost panel under the frame, the last child added, so the content and web
  // view add nothing to the counts. The frame is depth 0, hence kMaxDepth panels and kMaxDepth + 1
  // visits. The chain of 50 must stay longer than kMaxDepth for the cut to show.
  deep.tree.element(deep.frame).children = {deep.tree.element(deep.frame).children.back()};
  auto shallow = deep.probe();
  EXPECT_EQ(shallow.count("panel"), AxProbe::kMaxDepth);
  EXPECT_EQ(shallow.visited, AxProbe::kMaxDepth + 1);
}

TEST(AxProbeTest, AReportReadsBackAsItWasWritten) {
  Shell shell;
  auto report = shell.probe();
  auto read = AxProbe::parse(AxProbe::toJson(report));
  ASSERT_TRUE(read) << read.error().domain;
  EXPECT_EQ(*read, report);

  // A report without application or page must survive the round trip too, with its absent parts
  // still absent.
  auto missing = shell.probe(99);
  auto readMissing = AxProbe::parse(AxProbe::toJson(missing));
  ASSERT_TRUE(readMissing);
  EXPECT_EQ(*readMissing, missing);
}

TEST(AxProbeTest, ALongNameIsCutWithoutSplittingACharacter) {
  Shell shell;
  std::string title(AxProbe::kMaxText - 1, 'a');
  // The letter takes two bytes in UTF-8, so the name is kMaxText + 1 bytes long and a plain cut at
  // kMaxText would keep half of it. The whole letter has to go, leaving kMaxText - 1 bytes.
  title += "é";
  shell.tree.element(shell.frame).name = title;
  auto report = shell.probe();
  EXPECT_EQ(report.title, std::string(AxProbe::kMaxText - 1, 'a'));
  EXPECT_TRUE(AxProbe::parse(AxProbe::toJson(report)));
}

TEST(AxProbeTest, ReportsThatAreNotTheProbesAreRefused) {
  Shell shell;
  const std::string good = AxProbe::toJson(shell.probe());
  // Edits a fresh copy of the good report, so changes don't add up. The search must succeed, or a
  // change in the written format would leave a case testing nothing.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  // Most entries differ from an accepted report in one respect. The "page" edit moves the old
  // object to the key "_", which keeps the JSON well formed so that only the type of page is
  // wrong. The last entry adds spaces, which JSON allows, so its length alone must get it refused.
  const std::vector<std::string> refused{
      "",
      "[]",
      "{}",
      "{\"application\":true}",
      replaced("\"trusted\":true", "\"trusted\":1"),
      replaced("\"windows\":1", "\"windows\":-1"),
      replaced("\"visited\":9", "\"visited\":2001"),
      replaced("\"push button\":3", "\"push button\":0"),
      replaced("\"push button\":3", "\"push button\":\"3\""),
      replaced("\"title\":\"Accessible\"", "\"title\":\"" + std::string(AxProbe::kMaxText + 1, 'x') + "\""),
      replaced("\"readError\":0", "\"readError\":1.5"),
      replaced("\"joined\":true", "\"joined\":null"),
      replaced("\"page\":{", "\"page\":\"x\",\"_\":{"),
      good + std::string(AxProbe::kMaxReportBytes, ' '),
  };
  for (const auto& text : refused) EXPECT_FALSE(AxProbe::parse(text)) << text.substr(0, 200);
}

}  // namespace
}  // namespace zorla
