// Printing and sharing a window's exports, over a fake page, printer and
// share picker.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "main/bridge/PageError.h"
#include "main/clipboard/NodePasteboard.h"
#include "main/delivery/SharedFileCopy.h"
#include "projectmodel/Base64.h"
#include "support/TempFolder.h"
#include "tests/fakes/FakePrinting.h"
#include "tests/fakes/FakeSharePicker.h"
#include "tests/unit/main/StudioFixture.h"
#include "projectmodel/ErrorWords.h"

namespace zorla::testing {
namespace {

// requests() compares this text with the whole body of a page call, so it has to match what the
// delivery code sends character for character; otherwise answer() fails with "no delivery was
// requested". The kind travels as an argument, not in the script, which lets one string find
// requests of every kind.
constexpr const char* kDeliveryCall = "return await window.__studioNative('delivery',kind);";
// A project share parses its bytes before writing them, so the tests need a document that passes
// that check and not just some text.
constexpr const char* kProject =
    R"({"format":"tessaron-ui","version":2,"id":"doc-1","name":"Sharing","pages":[]})";

// lstat reports a link as itself instead of its target. The mask drops the file type and keeps the
// permission bits, so the result compares directly with 0600 or 0700; a missing path gives 0 and
// fails such a comparison.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string contents(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Takes raw bytes and encodes them here, so tests state the content they later expect in the file.
// A literal passed as `bytes` ends at its first zero byte.
json::Value replyOf(std::string name, std::string_view mime, std::string_view bytes) {
  return json::Object{{"name", name}, {"mime", mime}, {"data", Base64::encode(bytes)}};
}

// Holds one studio whose page, printer and share picker are fakes. A test asks the window's
// delivery() to print or share, which leaves a call waiting in the fake page; answer() completes
// that call and drains the queue, after which the file, dialog or alert can be checked.
class DeliveryTest : public ::testing::Test {
 protected:
  DeliveryTest() {
    // Share folders go under the system temporary folder: a private one here.
    const char* old = std::getenv("TMPDIR");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned. An
    // unset variable is kept apart from an empty one so the destructor can restore either.
    oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    // The services are set here, before a test launches the studio and makes its first delivery.
    f.studio->services().printing = &printing;
    f.studio->services().sharePicker = &picker;
  }
  ~DeliveryTest() override {
    // The environment belongs to the whole process: left changed, it would send the temporary
    // files of later tests to this test's folder.
    if (oldTmp_) {
      ::setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Brings the window to the state in which deliveries are sent. The calls made while starting up
  // are cleared last, after the queue is idle, so that a test begins with an empty list.
  void readyWindow() {
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("doc-1", "Quarterly"));
    f.queue.runUntilIdle();
    f.web().calls().clear();
  }

  // The delivery requests sent to the page so far, oldest first.
  std::vector<FakeWebPort::Call*> requests() {
    // The pointers refer to elements of the fake page's own list and are dangling once that list
    // is cleared.
    std::vector<FakeWebPort::Call*> out;
    for (auto& call : f.web().calls()) {
      if (call.body == kDeliveryCall) out.push_back(&call);
    }
    return out;
  }

  // Answers the latest delivery request with `result`.
  void answer(PageResult result) {
    auto sent = requests();
    ASSERT_FALSE(sent.empty()) << "no delivery was requested";
    // The callback is moved out first because clearing destroys the call that holds it. Clearing
    // before it runs, not after, keeps any page calls that the reply itself sets off.
    auto done = std::move(sent.back()->done);
    f.web().calls().clear();
    done(std::move(result));
    f.queue.runUntilIdle();
  }
  // Wraps a value as a successful page result; failures go through the other overload.
  void answer(json::Value value) { answer(PageResult(std::optional<json::Value>(std::move(value)))); }

  // The zorla-share- folders in the temporary folder.
  std::vector<std::filesystem::path> shareFolders() const {
    // The order of a directory listing is unspecified, so compare the result as a whole only when
    // at most one folder is expected.
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path())) {
      if (e.path().filename().string().starts_with("zorla-share-")) out.push_back(e.path());
    }
    return out;
  }

  // Shares `kind` without the picker and answers with `reply`; the file's
  // path, or none when the completion did not run.
  std::optional<std::filesystem::path> share(std::string kind, json::Value reply) {
    std::optional<std::filesystem::path> file;
    // Capturing a local by reference works because answer() drains the queue before this function
    // returns, so the completion runs while `file` still exists.
    f.window().delivery().shareDocument(kind, false, [&file](const std::filesystem::path& p) { file = p; });
    answer(std::move(reply));
    return file;
  }

  void expectAlert(std::size_t i, std::string_view title, const Error& error) {
    // `i` counts the alerts since the fixture was made, not since the last action. The size is
    // asserted first so that a missing alert fails here instead of reading past the end.
    ASSERT_GT(f.sheets.shown.size(), i);
    EXPECT_EQ(f.sheets.shown[i].window, &f.window().window());
    EXPECT_EQ(f.sheets.shown[i].alert.message, title);
    // The expected text comes from ErrorWords too, so these tests fix which error is shown and not
    // how it is worded.
    EXPECT_EQ(f.sheets.shown[i].alert.informative, ErrorWords::reason(error));
  }

  // Members are built in this order and destroyed in reverse: the printer and picker take the
  // studio fixture's queue, so they have to come after it.
  TempFolder tmp;
  StudioFixture f;
  FakePrinting printing{f.queue};
  FakeSharePicker picker{f.queue};

 private:
  std::optional<std::string> oldTmp_;
};

TEST_F(DeliveryTest, commandsAskThePageForTheirKindOneAtATime) {
  f.launch();
  // Not ready: nothing is sent.
  f.web().calls().clear();
  // The command is ignored rather than queued: after the window becomes ready, each round below
  // still finds exactly one request.
  f.studio->command("native-print");
  EXPECT_TRUE(requests().empty());

  f.makeReady(f.window(), StudioFixture::state("doc-1"));
  f.queue.runUntilIdle();
  struct Row {
    const char* command;
    const char* kind;
  };
  for (const Row& row : {Row{"native-print", "print"}, Row{"native-share", "share"},
                         Row{"native-share-png", "share-png"}, Row{"native-share-pdf", "share-pdf"},
                         Row{"native-share-project", "share-project"}}) {
    // Clearing in each round makes the count of one below refer to this command alone.
    f.web().calls().clear();
    f.studio->command(row.command);
    ASSERT_EQ(requests().size(), 1u) << row.command;
    EXPECT_EQ(requests()[0]->arguments, (json::Object{{"kind", row.kind}}));
    // The window counts as delivering from the moment the request is sent, before the page has
    // answered.
    EXPECT_TRUE(f.window().delivery().delivering());
    // While it is outstanding, a second request of any kind is dropped.
    f.window().delivery().printDocument(std::nullopt, {});
    f.window().delivery().shareDocument("share-pdf", false, {});
    EXPECT_EQ(requests().size(), 1u) << row.command;
    // A failed reply frees the window for the next one.
    answer(PageResult(pageScriptError("The editor has not initialized")));
    EXPECT_FALSE(f.window().delivery().delivering());
  }
}

TEST_F(DeliveryTest, failedPageCallsAndInvalidRepliesAreShownUnderTheirTitles) {
  readyWindow();
  f.window().delivery().printDocument(std::nullopt, [](int) { FAIL() << "no completion after a failure"; });
  answer(PageResult(pageScriptError("The editor has not initialized")));
  expectAlert(0, "Unable to prepare the document for printing", pageScriptError("The editor has not initialized"));

  // This also proves that the failed print freed the window: had it stayed busy, the share would
  // be dropped and answer() would find no request.
  f.window().delivery().shareDocument("share-png", false, [](const std::filesystem::path&) { FAIL(); });
  answer(PageResult(pageScriptError("boom")));
  expectAlert(1, "Unable to prepare the document for sharing", pageScriptError("boom"));

  f.window().delivery().shareDocument("share", false, [](const std::filesystem::path&) { FAIL(); });
  // Only the type is wrong here; empty data by itself would be accepted. An invalid reply has its
  // own title, which does not say whether a print or a share was asked for.
  answer(json::Value(json::Object{{"name", "Board"}, {"mime", "image/gif"}, {"data", ""}}));
  expectAlert(2, "Unable to prepare the document", Error::own("The editor returned an invalid document.", 1));
  EXPECT_FALSE(f.window().delivery().delivering());
  EXPECT_TRUE(shareFolders().empty());
}

TEST_F(DeliveryTest, printToADestinationWritesTheFileBeforeTheCompletion) {
  readyWindow();
  printing.pages = 3;
  const auto destination = tmp / "Printed.pdf";
  std::optional<int> pages;
  bool fileThere = false;
  f.window().delivery().printDocument(destination, [&](int n) {
    pages = n;
    // Looked up inside the completion, because a check made afterwards could not tell whether the
    // file came first.
    fileThere = std::filesystem::exists(destination);
  });
  answer(replyOf("Quarterly", "application/pdf", "%PDF-1.7 three pages"));
  EXPECT_EQ(pages, 3);
  EXPECT_TRUE(fileThere);
  ASSERT_EQ(printing.saved.size(), 1u);
  // The job is titled after the document's reported name.
  EXPECT_EQ(printing.saved[0].second, "Quarterly");
  // A print with a destination goes straight to the file: no dialog opens and no sheet is attached
  // to the window.
  EXPECT_TRUE(printing.dialogs.empty());
  EXPECT_TRUE(f.sheets.shown.empty());
  EXPECT_FALSE(f.sheets.hasSheet(f.window().window()));
}

TEST_F(DeliveryTest, printFailuresAreUnableToPrintWithTheirCodes) {
  struct Row {
    const char* name;
    std::string bytes;
    int pages;
    bool saveFails;
    bool noPrinting;
    int code;
  };
  // Code 2 means that the bytes are not a PDF with at least one page, code 3 that the document was
  // fine but no job could be prepared. In the third row the printer fails with EACCES, yet the
  // alert shows the sentence for code 3 and not the system's reason.
  const Row rows[] = {
      {"PNG bytes", "\x89PNG\r\n\x1a\n", 1, false, false, 2},
      {"a PDF without pages", "%PDF-1.4", 0, false, false, 2},
      {"no PDF surface at the destination", "%PDF-1.4", 1, true, false, 3},
      {"no printing at all", "%PDF-1.4", 1, false, true, 3},
  };
  for (const auto& row : rows) {
    // A new studio for each row keeps the alerts, and the printing service that the last row
    // leaves out, from carrying over to the next one.
    StudioFixture g;
    FakePrinting p(g.queue);
    p.pages = row.pages;
    if (row.saveFails) p.saveFailure = Error::posix(EACCES);
    if (!row.noPrinting) g.studio->services().printing = &p;
    g.launch();
    g.makeReady(g.window(), StudioFixture::state("doc-1"));
    g.web().calls().clear();
    bool completed = false;
    g.window().delivery().printDocument(tmp / "out.pdf", [&](int) { completed = true; });
    ASSERT_EQ(g.web().calls().size(), 1u) << row.name;
    g.web().calls().front().done(std::optional<json::Value>(replyOf("Board", "application/pdf", row.bytes)));
    g.queue.runUntilIdle();
    EXPECT_FALSE(completed) << row.name;
    ASSERT_EQ(g.sheets.shown.size(), 1u) << row.name;
    EXPECT_EQ(g.sheets.shown[0].alert.message, "Unable to print") << row.name;
    const char* sentence = row.code == 2 ? "The print document is invalid." : "The system could not prepare this print job.";
    EXPECT_EQ(g.sheets.shown[0].alert.informative, ErrorWords::reason(Error::own(sentence, row.code))) << row.name;
  }
}

TEST_F(DeliveryTest, thePrintDialogIsTheWindowsSheetUntilItEnds) {
  readyWindow();
  printing.pages = 2;
  std::optional<int> pages;
  bool sheetUpAtCompletion = false;
  f.window().delivery().printDocument(std::nullopt, [&](int n) {
    pages = n;
    // Recorded inside the completion to fix the order: the dialog is already attached when the
    // page count is reported. The completion therefore says that the dialog is up, not that
    // anything was printed.
    sheetUpAtCompletion = f.sheets.hasSheet(f.window().window());
  });
  answer(replyOf("Quarterly", "application/pdf", "%PDF-1.4"));
  EXPECT_EQ(pages, 2);
  EXPECT_TRUE(sheetUpAtCompletion);
  ASSERT_EQ(printing.dialogs.size(), 1u);
  EXPECT_EQ(printing.dialogs[0]->window, &f.window().window());
  EXPECT_EQ(printing.dialogs[0]->title, "Quarterly");
  EXPECT_EQ(printing.dialogs[0]->outputName, "Quarterly") << "a print to a file is named after the document";
  auto sheet = f.sheets.attachedSheet(f.window().window());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->title, "Print");
  EXPECT_TRUE(f.window().showsSheet());

  // A run ends it as Cancel; the dialog learns the answer and the window is free.
  EXPECT_TRUE(f.sheets.endSheet(f.window().window(), 0));
  f.queue.runUntilIdle();
  // The fake dialog receives the 0 given to endSheet, but only once the queue has run, hence the
  // drain before these checks.
  EXPECT_EQ(printing.dialogs[0]->response, 0);
  EXPECT_TRUE(printing.dialogs[0]->destroyed);
  EXPECT_FALSE(f.window().showsSheet());

  // The person answering the dialog frees the window too.
  f.window().delivery().printDocument(std::nullopt, {});
  answer(replyOf("Quarterly", "application/pdf", "%PDF-1.4"));
  ASSERT_EQ(printing.dialogs.size(), 2u);
  EXPECT_TRUE(f.window().showsSheet());
  // The first argument picks the dialog, here the second one opened, and the other is the
  // response.
  printing.answer(1, 1);
  f.queue.runUntilIdle();
  EXPECT_FALSE(f.sheets.attachedSheet(f.window().window()));
  EXPECT_TRUE(printing.dialogs[1]->destroyed);
}

// The printer tells how the job went only after the dialog has gone.
TEST_F(DeliveryTest, aJobThePrinterRefusesIsUnableToPrint) {
  readyWindow();
  f.window().delivery().printDocument(std::nullopt, {});
  answer(replyOf("Quarterly", "application/pdf", "%PDF-1.4"));
  ASSERT_EQ(printing.dialogs.size(), 1u);
  printing.answer(0, 1);
  f.queue.runUntilIdle();
  // The sheet has to be gone before the job fails, so the alert below cannot depend on the dialog
  // still being there.
  EXPECT_FALSE(f.window().showsSheet());
  const Error refused = Error::own("Error opening file \u201c/x/Quarterly.pdf\u201d: Permission denied", 4);
  printing.failJob(0, refused);
  f.queue.runUntilIdle();
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  // The printer's own error reaches the alert unchanged, unlike a failure while the job is being
  // prepared, which gets a fixed sentence.
  expectAlert(0, "Unable to print", refused);
}

TEST_F(DeliveryTest, eachShareReplacesThePreviousPrivateFolder) {
  readyWindow();
  auto first = share("share", replyOf("Quarterly", "application/pdf", "%PDF-1.4 page"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->filename(), "Quarterly.pdf");
  EXPECT_EQ(contents(*first), "%PDF-1.4 page");
  // The file can be read by its owner alone, and the 0700 on its folder keeps other users from
  // even listing it.
  EXPECT_EQ(modeOf(*first), 0600u);
  EXPECT_EQ(modeOf(first->parent_path()), 0700u);
  EXPECT_EQ(first->parent_path().parent_path(), tmp.path());
  EXPECT_EQ(f.window().delivery().shareDirectory(), first->parent_path());

  // The kind is not matched against the type: a PNG for a PDF request is a PNG.
  auto second = share("share-pdf", replyOf("pages/Quarterly.pdf", "image/png", "\x89PNG"));
  ASSERT_TRUE(second);
  // The folder part of the reported name is dropped and the extension follows the type:
  // "pages/Quarterly.pdf" as image/png becomes "Quarterly.png".
  EXPECT_EQ(second->filename(), "Quarterly.png");
  EXPECT_FALSE(std::filesystem::exists(first->parent_path()));
  // Comparing the whole list shows that exactly one folder is left, the one the window now names.
  EXPECT_EQ(shareFolders(), std::vector<std::filesystem::path>{second->parent_path()});
  EXPECT_EQ(f.window().delivery().shareDirectory(), second->parent_path());
  EXPECT_TRUE(f.sheets.shown.empty());
  EXPECT_TRUE(picker.shown.empty());

  // Closing the window removes the last folder.
  f.window().closeApproved();
  f.queue.runUntilIdle();
  EXPECT_TRUE(shareFolders().empty());
}

TEST_F(DeliveryTest, aProjectShareIsCheckedBeforeAnythingIsRemoved) {
  readyWindow();
  auto project = share("share-project", replyOf("Sharing", "application/vnd.zorla.project+json", kProject));
  ASSERT_TRUE(project);
  EXPECT_EQ(project->filename(), "Sharing.ixa");
  // The project is parsed only to check it; what is written are the bytes the page sent.
  EXPECT_EQ(contents(*project), kProject);

  // Well-formed JSON, so it passes the reply check and is refused by the project check. That check
  // comes before the previous folder is removed, which is why the earlier share survives.
  auto refused = share("share-project", replyOf("Sharing", "application/vnd.zorla.project+json", R"({"format":"other"})"));
  EXPECT_FALSE(refused);
  expectAlert(0, "Unable to share", Error::own("Invalid Tessaron project", 2));
  // The earlier share stays as it was.
  EXPECT_TRUE(std::filesystem::exists(*project));
  EXPECT_EQ(f.window().delivery().shareDirectory(), project->parent_path());
}

TEST_F(DeliveryTest, aFailedWriteLeavesNoFolderBehind) {
  readyWindow();
  auto first = share("share", replyOf("Board", "application/pdf", "%PDF-1.4"));
  ASSERT_TRUE(first);
  // A name too long for the file system fails the write inside the new folder.
  auto failed = share("share", replyOf(std::string(300, 'n'), "application/pdf", "%PDF-1.4"));
  EXPECT_FALSE(failed);
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to share");
  EXPECT_EQ(f.sheets.shown[0].alert.informative, ErrorWords::reason(Error::posix(ENAMETOOLONG)));
  // The old folder went before the write and is no longer named; the new one went with the failure.
  EXPECT_TRUE(shareFolders().empty());
  // Here the order is the reverse of a refused project: the old folder is removed first and the
  // write fails afterwards, so the window must forget the old path instead of naming a folder that
  // is gone.
  EXPECT_FALSE(f.window().delivery().shareDirectory());
}

TEST_F(DeliveryTest, thePickerOffersTheApplicationsAndCountsThem) {
  readyWindow();
  picker.apps = {{"org.example.Viewer.desktop", "Viewer"}, {"org.example.Mail.desktop", "Mail"}};
  f.window().delivery().shareDocument("share", true, {});
  answer(replyOf("Board", "application/pdf", "%PDF-1.4"));
  ASSERT_EQ(picker.shown.size(), 1u);
  EXPECT_EQ(picker.shown[0]->window, &f.window().window());
  auto offered = picker.apps;
  // The picker's applications come first and Copy is added last, so two applications make three
  // services, the number counted below.
  offered.push_back({"zorla-copy", "Copy"});
  EXPECT_EQ(picker.shown[0]->services, offered);
  ASSERT_EQ(picker.asked.size(), 1u);
  EXPECT_EQ(picker.asked[0].parent_path(), *f.window().delivery().shareDirectory());
  EXPECT_EQ(f.hooks->sharesOffered, 3);
  ASSERT_NE(f.window().delivery().sharePicker(), nullptr);

  // A choice opens the file there and keeps the picker.
  picker.choose(0, 1);
  f.queue.runUntilIdle();
  ASSERT_EQ(picker.opens.size(), 1u);
  EXPECT_EQ(picker.opens[0].first.id, "org.example.Mail.desktop");
  EXPECT_EQ(picker.opens[0].second, picker.asked[0]);
  EXPECT_NE(f.window().delivery().sharePicker(), nullptr);
  EXPECT_TRUE(f.sheets.shown.empty());

  // Copy puts the file on the clipboard as a file manager would.
  f.window().delivery().shareDocument("share", true, {});
  answer(replyOf("Board", "application/pdf", "%PDF-1.4"));
  // Popup 1 belongs to the second share; service 2 is Copy, after the two applications.
  picker.choose(1, 2);
  f.queue.runUntilIdle();
  ASSERT_EQ(f.generalBoard.items().size(), 1u);
  const std::string uri = "file://" + picker.asked[1].string();
  // One item offers the file in two forms. A URI list ends its line with CR LF, while the other
  // form is the word "copy", a line feed and the URI with nothing after it.
  EXPECT_EQ(f.generalBoard.items()[0],
            (PasteboardItem{{"text/uri-list", uri + "\r\n"}, {"x-special/gnome-copied-files", "copy\n" + uri}}));
  // Still the one from the earlier choice: Copy opens no application.
  EXPECT_EQ(picker.opens.size(), 1u);
}

// A file manager reads a copied file when the person pastes, maybe after the
// window has gone: the file stays while the clipboard offers it.
TEST_F(DeliveryTest, aCopiedShareStaysWhileTheClipboardOffersIt) {
  // The three ways the clipboard can stop offering the first file: another program takes it over,
  // a second share is copied, or the studio quits.
  enum class End { takenOver, anotherCopy, quit };
  for (End end : {End::takenOver, End::anotherCopy, End::quit}) {
    SCOPED_TRACE(static_cast<int>(end));
    // Each ending needs its own studio, since one of them terminates it.
    StudioFixture g;
    FakeSharePicker picker2{g.queue};
    g.studio->services().sharePicker = &picker2;
    g.launch();
    g.makeReady(g.window(), StudioFixture::state("doc-1", "Quarterly"));
    g.queue.runUntilIdle();
    // Shares through the picker and chooses Copy in the popup numbered `shown`. The ASSERT leaves
    // just this lambda when it fails, so the checks after each call still run.
    auto copy = [&](std::size_t shown) {
      g.web().calls().clear();
      g.window().delivery().shareDocument("share", true, {});
      auto& calls = g.web().calls();
      ASSERT_EQ(calls.size(), 1u);
      auto done = std::move(calls[0].done);
      calls.clear();
      done(std::optional<json::Value>(replyOf("Quarterly", "application/pdf", "%PDF-1.4")));
      g.queue.runUntilIdle();
      picker2.choose(shown, 0);  // Copy, the only service here
      g.queue.runUntilIdle();
    };
    copy(0);
    ASSERT_EQ(picker2.asked.size(), 1u);
    // A copy and not a reference, because the next share adds to the same list and may move its
    // elements.
    const auto first = picker2.asked[0];
    EXPECT_EQ(g.studio->clipboardShareFolder(), first.parent_path());
    // Copying hands the folder over from the window to the studio; if the window still held it,
    // closing would delete the file before it could be pasted.
    EXPECT_FALSE(g.window().delivery().shareDirectory()) << "the clipboard keeps the folder, not the window";

    // Closing the window leaves the file for a later paste.
    g.window().closeApproved();
    g.queue.runUntilIdle();
    ASSERT_TRUE(std::filesystem::exists(first));
    EXPECT_EQ(contents(first), "%PDF-1.4");

    switch (end) {
      case End::takenOver:
        g.generalBoard.takenOver({{{"text/plain", "someone else's text"}}});
        break;
      case End::anotherCopy:
        // The first window has been closed, so a second copy needs a new document.
        g.studio->command("new");
        g.makeReady(g.window(), StudioFixture::state("doc-2", "Quarterly"));
        g.queue.runUntilIdle();
        copy(1);
        ASSERT_EQ(picker2.asked.size(), 2u);
        EXPECT_TRUE(std::filesystem::exists(picker2.asked[1]));
        EXPECT_EQ(g.studio->clipboardShareFolder(), picker2.asked[1].parent_path());
        break;
      case End::quit:
        g.studio->applicationWillTerminate();
        break;
    }
    g.queue.runUntilIdle();
    // The folder itself has to go, not just the file in it.
    EXPECT_FALSE(std::filesystem::exists(first.parent_path()));
  }
  // After anotherCopy the second folder is still on the clipboard when its round ends, so this
  // also shows that it goes together with that round's studio.
  EXPECT_TRUE(shareFolders().empty());
}

TEST(SharedFileCopyTest, fileUrisEscapeEverythingButPlainBytes) {
  // Slashes stay, while a space, '#' and '%' become %20, %23 and %25, so "#2%" turns into
  // "%232%25".
  EXPECT_EQ(SharedFileCopy::fileUri("/tmp/zorla-share-1/Q3 Board #2%.pdf"),
            "file:///tmp/zorla-share-1/Q3%20Board%20%232%25.pdf");
  // Escaping works byte by byte: the accented letter is two bytes in UTF-8 and gives two escapes.
  EXPECT_EQ(SharedFileCopy::fileUri("/t/\xC3\xA9t\xC3\xA9.png"), "file:///t/%C3%A9t%C3%A9.png");
  for (const char* path : {"/tmp/a b/c#d?.pdf", "/t/\xC3\xA9t\xC3\xA9.png", "/x/100%.ixa"}) {
    // Reading the URI back must return the same path. Unescaped, a '#' or '?' would end the path
    // early and a '%' would be taken for an escape.
    EXPECT_EQ(NodePasteboard::filePath(SharedFileCopy::fileUri(path)), std::string(path)) << path;
  }
}

TEST_F(DeliveryTest, aDismissedOrReplacedPickerIsForgotten) {
  readyWindow();
  f.window().delivery().shareDocument("share", true, {});
  answer(replyOf("Board", "application/pdf", "%PDF-1.4"));
  ASSERT_NE(f.window().delivery().sharePicker(), nullptr);
  // Nothing registered for the type: our own Copy is still there.
  EXPECT_EQ(f.hooks->sharesOffered, 1);
  f.window().delivery().sharePicker()->close();
  f.queue.runUntilIdle();
  EXPECT_EQ(f.window().delivery().sharePicker(), nullptr);

  f.window().delivery().shareDocument("share", true, {});
  answer(replyOf("Board", "application/pdf", "%PDF-1.4"));
  SharePopup* second = f.window().delivery().sharePicker();
  // Gives the third popup an application at position 0; with none registered, that position would
  // be Copy and nothing would be opened.
  picker.apps = {{"org.example.Viewer.desktop", "Viewer"}};
  f.window().delivery().shareDocument("share-png", true, {});
  answer(replyOf("Board", "image/png", "\x89PNG"));
  ASSERT_EQ(picker.shown.size(), 3u);
  // Popup 0 was dismissed above, popup 1 is replaced by the third share: a window has one picker
  // at a time.
  EXPECT_TRUE(picker.shown[1]->destroyed);
  EXPECT_NE(f.window().delivery().sharePicker(), second);

  // A failure to open the file in the chosen application is shown.
  picker.openFailure = Error::posix(ENOENT);
  picker.choose(2, 0);
  f.queue.runUntilIdle();
  ASSERT_EQ(picker.opens.size(), 1u);
  expectAlert(0, "Unable to share", Error::posix(ENOENT));

  // Closing the window takes a picker that is up with it.
  f.window().delivery().shareDocument("share", true, {});
  answer(replyOf("Board", "application/pdf", "%PDF-1.4"));
  f.window().closeApproved();
  f.queue.runUntilIdle();
  EXPECT_TRUE(picker.shown.back()->destroyed);
}

TEST_F(DeliveryTest, closingAWindowEndsItsPrintDialog) {
  readyWindow();
  f.window().delivery().printDocument(std::nullopt, {});
  answer(replyOf("Quarterly", "application/pdf", "%PDF-1.4"));
  auto window = f.studio->documents().front();
  // Taken before the window closes, because the last check still asks about this port afterwards.
  auto& port = window->window();
  ASSERT_TRUE(f.sheets.attachedSheet(port));
  window->closeApproved();
  f.queue.runUntilIdle();
  EXPECT_TRUE(printing.dialogs[0]->destroyed);
  EXPECT_FALSE(f.sheets.attachedSheet(port));
}

TEST_F(DeliveryTest, aReplyAfterTheWindowClosedDoesNothing) {
  readyWindow();
  f.window().delivery().shareDocument("share", true, [](const std::filesystem::path&) { FAIL(); });
  // Taken out before the window closes, to be called later as a page would that answers too late.
  auto done = std::move(requests().back()->done);
  f.window().closeApproved();
  f.queue.runUntilIdle();
  done(std::optional<json::Value>(replyOf("Board", "application/pdf", "%PDF-1.4")));
  f.queue.runUntilIdle();
  // The late reply is valid, so what stops it is the closed window: no folder is made, no picker
  // shown and no error reported.
  EXPECT_TRUE(shareFolders().empty());
  EXPECT_TRUE(picker.shown.empty());
  EXPECT_TRUE(f.sheets.shown.empty());
}

}  // namespace
}  // namespace zorla::testing
