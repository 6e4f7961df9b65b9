// A window's drops and the drags its page starts, over a fake page and
// window.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/bridge/PageError.h"
#include "main/clipboard/DroppedFiles.h"
#include "main/drops/WindowDrops.h"
#include "main/selftest/SmokeImage.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using testing::TempFolder;

// The smallest project the tests open. The id also serves as the name, so projects with different
// ids can be told apart.
std::string projectText(const std::string& id) {
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":")" + id + R"(","pages":[]})";
}

// Nothing is escaped here, so it suits only paths without spaces, percent signs and the like.
std::string uri(const std::filesystem::path& file) { return "file://" + file.string(); }

// Only the PNG signature and the start of the header chunk: enough to be recognised as a PNG, but
// not an image that can be decoded. The second string needs its length because it begins with
// NULs, where a plain literal would end.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\0\0\rIHDR", 8) + "rest";

// A dragged image that the web view cannot name. Since the answer is fixed, any other file name in
// a test must have come from the page.
class Source final : public FilePromiseSource {
 public:
  std::string fileName(std::string_view) override { return "Unknown.png"; }
  std::string type() const override { return "image/png"; }
  void write(const std::filesystem::path&, WriteCompletion completion) override { completion({}); }
};

// Launches a studio with one ready, unsaved window and lets each test drive that window's drag
// delegate directly. What reaches the page shows in the fake web view's calls, and alerts show in
// the fake sheets.
class WindowDropsTest : public ::testing::Test {
 protected:
  WindowDropsTest() {
    // Drag folders go under the system temporary folder: a private one here.
    const char* old = std::getenv("TMPDIR");
    // Copied before the variable is changed, because the pointer from getenv may no longer be
    // valid after setenv.
    oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TMPDIR", tmp.path().c_str(), 1);
    f.launch();
    f.makeReady(f.window(), StudioFixture::state("doc-1", "Board"));
    f.queue.runUntilIdle();
    // Getting ready makes page calls of its own. With those dropped, index 0 is the first call a
    // test causes.
    f.web().calls().clear();
  }
  // The environment belongs to the whole test process, so a variable that was not set before is
  // removed again, not left empty.
  ~WindowDropsTest() override {
    if (oldTmp_) {
      ::setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  // Looked up on each call and dereferenced unchecked. Closing the window sets the pointer to
  // null, so this may be used only while the window is open.
  DragDropDelegate& target() { return *f.windowPort().dragDrop; }
  // The files of the open windows, in window order. Windows without a file, such as the one from
  // launch, are skipped.
  std::vector<std::filesystem::path> shownFiles() {
    std::vector<std::filesystem::path> out;
    for (const auto& w : f.studio->documents()) {
      if (w->session().file) out.push_back(*w->session().file);
    }
    return out;
  }

  // tmp becomes the system temporary folder and receives the drag folders, while dir holds the
  // files being dropped. The studio is declared after both, so it is destroyed first, while the
  // folders still exist.
  TempFolder tmp;
  TempFolder dir;
  StudioFixture f;

 private:
  std::optional<std::string> oldTmp_;
};

TEST_F(WindowDropsTest, aProjectDropOpensEachProjectInOrderAndThePageSeesNothing) {
  auto a = dir.write("A.ixa", projectText("a"));
  auto b = dir.write("B.IXA", projectText("b"));
  ASSERT_NE(f.windowPort().dragDrop, nullptr);
  std::vector<std::string> uris{uri(a), uri(b)};
  EXPECT_TRUE(target().takesDrop(uris));
  EXPECT_TRUE(target().performDrop(uris, 10, 20));
  // The expected paths are made canonical because sessions hold the resolved path, which can
  // differ when the temporary folder is reached through a link.
  EXPECT_EQ(shownFiles(), (std::vector<std::filesystem::path>{std::filesystem::canonical(a),
                                                              std::filesystem::canonical(b)}));
  EXPECT_TRUE(f.web(0).calls().empty());

  // Again: the windows come forward, none is added.
  EXPECT_TRUE(target().performDrop({uri(a)}, 0, 0));
  // Three windows: the one from launch and one for each project.
  EXPECT_EQ(f.studio->documents().size(), 3u);
}

// The drop is judged by name, so the folder counts as a project and the drop is taken. The failure
// comes later, when opening it, and leaves only an alert and no new window.
TEST_F(WindowDropsTest, aFolderNamedLikeAProjectFailsInsideOpeningWithItsAlert) {
  std::filesystem::create_directory(dir / "x.ixa");
  EXPECT_TRUE(target().performDrop({uri(dir / "x.ixa")}, 0, 0));
  EXPECT_EQ(f.studio->documents().size(), 1u);
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to open project");
}

// The picture turns the whole drop into an import, so A.ixa goes to the page as an ordinary file
// and no project window opens. The web address is left out, which makes three files out of four
// URIs.
TEST_F(WindowDropsTest, otherLocalFilesGoToThePageWithTheirBytesAndTheDropPoint) {
  auto png = dir.write("photo.png", kPng);
  auto project = dir.write("A.ixa", projectText("a"));
  std::filesystem::create_directory(dir / "folder");
  std::vector<std::string> uris{uri(png), uri(project), "https://example.com/x.png", uri(dir / "folder")};
  EXPECT_TRUE(target().takesDrop(uris));
  EXPECT_TRUE(target().performDrop(uris, 12.5, 40));
  EXPECT_EQ(f.studio->documents().size(), 1u);
  ASSERT_EQ(f.web().calls().size(), 1u);
  const auto& call = f.web().calls()[0];
  EXPECT_EQ(call.body, WindowDrops::kDropCall);
  const auto& drop = call.arguments.at("drop").as_object();
  EXPECT_EQ(drop.at("x").as_double(), 12.5);
  EXPECT_EQ(drop.at("y").as_double(), 40.0);
  const auto& files = drop.at("files").as_array();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].as_object().at("name").as_string(), "photo.png");
  EXPECT_EQ(files[0].as_object().at("type").as_string(), "image/png");
  EXPECT_EQ(files[0].as_object().at("data").as_string(), Base64::encode(kPng));
  EXPECT_EQ(files[1].as_object().at("name").as_string(), "A.ixa");
  EXPECT_EQ(files[2].as_object().at("name").as_string(), "folder");
  // What cannot be read keeps its place in the list, with a message where its data would be, so
  // one bad item does not stop the others.
  EXPECT_EQ(files[2].as_object().at("error").as_string(), "Only files can be imported.");
  EXPECT_FALSE(files[2].as_object().contains("data"));

  // A page that fails to take it is reported on the window.
  f.web().calls()[0].done(pageScriptError("boom"));
  ASSERT_EQ(f.sheets.shown.size(), 1u);
  EXPECT_EQ(f.sheets.shown[0].alert.message, "Unable to import the dropped files");
}

// The menu route shares the drop's page call but has no position. The callback tells whether files
// were handed on, and it is also called, with false, when the panel is cancelled.
TEST_F(WindowDropsTest, theImportPanelOffersTheDropsFileTypesAndHandsTheChosenFilesOnWithoutAPoint) {
  auto pdf = dir.write("Page.pdf", "%PDF-1.4\n");
  auto png = dir.write("photo.png", kPng);
  std::vector<bool> answers;
  auto& window = *f.studio->documents().front();
  window.drops().chooseImport([&](bool handed) { answers.push_back(handed); });
  ASSERT_EQ(f.panels.shown.size(), 1u);
  const auto& shown = f.panels.shown[0];
  EXPECT_FALSE(shown.save);
  EXPECT_EQ(shown.window, &f.windowPort());
  EXPECT_TRUE(shown.openRequest.multiple);
  for (const char* ext : {"png", "jpg", "svg", "pdf", "sketch"}) {
    EXPECT_NE(std::find(shown.openRequest.extensions.begin(), shown.openRequest.extensions.end(), ext),
              shown.openRequest.extensions.end())
        << ext;
  }
  // Projects are not offered here, although a project dropped beside other files is passed to the
  // page.
  EXPECT_EQ(std::find(shown.openRequest.extensions.begin(), shown.openRequest.extensions.end(), "ixa"),
            shown.openRequest.extensions.end());

  f.panels.answerNext(PanelAnswer{true, {pdf, png}});
  // Work left on the queue has to run before the page call and the callback can be checked.
  f.queue.runUntilIdle();
  EXPECT_EQ(answers, std::vector<bool>{true});
  ASSERT_EQ(f.web().calls().size(), 1u);
  EXPECT_EQ(f.web().calls()[0].body, WindowDrops::kDropCall);
  const auto& drop = f.web().calls()[0].arguments.at("drop").as_object();
  // The coordinates are absent, not zero, because zero is a real drop point.
  EXPECT_FALSE(drop.contains("x"));
  EXPECT_FALSE(drop.contains("y"));
  const auto& files = drop.at("files").as_array();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].as_object().at("type").as_string(), "application/pdf");
  EXPECT_EQ(files[1].as_object().at("data").as_string(), Base64::encode(kPng));

  // Cancelled: nothing reaches the page.
  window.drops().chooseImport([&](bool handed) { answers.push_back(handed); });
  f.panels.cancelNext();
  f.queue.runUntilIdle();
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.web().calls().size(), 1u);
}

// False means the drop is not handled here and is left to the web view. After closing, the port
// has no delegate, and the drops object also refuses when called directly, so a late drag event
// has no effect by either route.
TEST_F(WindowDropsTest, dropsWithoutLocalFilesAreTheWebViewsAndAClosedWindowTakesNone) {
  EXPECT_FALSE(target().takesDrop({"https://example.com/A.ixa"}));
  EXPECT_FALSE(target().takesDrop({}));
  auto a = dir.write("A.ixa", projectText("a"));
  // Held, as a drag in flight would hold it.
  auto window = f.studio->documents().front();
  auto& port = f.windowPort();
  port.close();
  EXPECT_EQ(port.dragDrop, nullptr);
  EXPECT_FALSE(window->drops().takesDrop({uri(a)}));
  EXPECT_FALSE(window->drops().performDrop({uri(a)}, 0, 0));
}

// Both limits are crossed at once: kMaxFiles + 1 small files and an oversized one in front. The
// payload still has an entry for each file, and those past a limit carry an error.
TEST_F(WindowDropsTest, filesPastTheLimitsArriveAsErrors) {
  std::vector<std::filesystem::path> files;
  for (std::size_t i = 0; i <= DroppedFiles::kMaxFiles; ++i) files.push_back(dir.write(std::to_string(i) + ".txt", "x"));
  auto big = dir / "big.png";
  // Lengthens an empty file to one byte past the limit without writing that much data.
  ASSERT_EQ(::truncate(dir.write("big.png", "").c_str(), DroppedFiles::kMaxFileBytes + 1), 0);
  // Put first so that it falls within the count limit; at the end it would be past that limit too,
  // and the size check would not be tested by itself.
  files.insert(files.begin(), big);
  auto payload = DroppedFiles::payload(files, 0, 0);
  const auto& out = payload.at("files").as_array();
  ASSERT_EQ(out.size(), files.size());
  EXPECT_EQ(out[0].as_object().at("error").as_string(), "The file is too large to import.");
  EXPECT_EQ(out[1].as_object().at("type").as_string(), "text/plain");
  EXPECT_EQ(out.back().as_object().at("error").as_string(), "Too many files were dropped at once.");
}

// Raster images the page is not given as they are get converted to PNG, so the type follows the
// new bytes and not the file's extension. The broken file has a valid TIFF signature, so it gets
// as far as decoding and fails there.
TEST_F(WindowDropsTest, tiffAndHeicArriveAsPngAndUnreadableOnesAsErrors) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;
    const char* type;
    const char* error;
  };
  const Case cases[] = {
      {"Scan.tiff", SelfTestRun::clipboardRasterFixture(false, "image/tiff"), "image/png", nullptr},
      {"Photo.heic", SelfTestRun::clipboardRasterFixture(false, "image/heic"), "image/png", nullptr},
      {"Dropped.png", SelfTestRun::clipboardRasterFixture(false), "image/png", nullptr},
      // TIFF by its signature, with nothing after it.
      {"Broken.tiff", std::string("II*\0\x08\0\0\0", 8), nullptr, "The image could not be read."},
  };
  std::vector<std::filesystem::path> files;
  for (const auto& c : cases) {
    // The fixture may fail to produce an image; this stops the test before the empty optional is
    // read.
    ASSERT_TRUE(c.bytes) << c.name;
    files.push_back(dir.write(c.name, *c.bytes));
  }
  auto payload = DroppedFiles::payload(files, 0, 0);
  const auto& out = payload.at("files").as_array();
  ASSERT_EQ(out.size(), std::size(cases));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto& entry = out[i].as_object();
    SCOPED_TRACE(cases[i].name);
    if (cases[i].error) {
      // A failed image must not carry its original bytes along with the error. With no data to
      // decode, the remaining checks are skipped.
      EXPECT_EQ(entry.at("error").as_string(), cases[i].error);
      EXPECT_FALSE(entry.contains("data"));
      continue;
    }
    EXPECT_EQ(entry.at("type").as_string(), cases[i].type);
    auto bytes = Base64::decode(std::string_view(entry.at("data").as_string()));
    ASSERT_TRUE(bytes);
    auto image = SelfTestRun::decoded(*bytes);
    ASSERT_TRUE(image);
    // Skips the first signature byte and checks that the content really is PNG, not merely
    // labelled so.
    EXPECT_EQ(bytes->substr(1, 3), "PNG");
    // The fixture image is 3 by 2 pixels, so conversion has to keep its size.
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
  }
}

// Follows two drags from one window. Each gets its own promise and private folder, and the page is
// asked for a name as the drag begins. Answers arrive later through done and must reach the
// promise they were asked for, even when a newer drag has taken its place.
TEST_F(WindowDropsTest, aPageDragOffersANamedFileInAFolderOfItsOwn) {
  std::vector<DraggingItems> seen;
  f.window().drops().smokeDragSession = [&](const DraggingItems& items) { seen.push_back(items); };
  auto first = target().beginDraggingSession({"text/uri-list", "GdkPixbuf"}, std::make_shared<Source>());
  ASSERT_TRUE(first);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].formats, (std::vector<std::string>{"text/uri-list", "GdkPixbuf"}));
  // The drag items, the returned value and the window's drops must all share one promise; with a
  // copy, a later rename would not reach the file being offered.
  EXPECT_EQ(seen[0].promise, first->promise);
  EXPECT_EQ(seen[0].fileType, "image/png");
  EXPECT_EQ(f.window().drops().promise(), first->promise);
  EXPECT_TRUE(first->folder.filename().string().starts_with(WindowDrops::kFolderPrefix));
  EXPECT_EQ(first->folder.parent_path(), tmp.path());
  struct stat st {};
  // lstat looks at the entry itself, so a link in place of the folder would not pass. The wider
  // mask also covers the setuid, setgid and sticky bits, so the mode must be exactly 0700.
  ASSERT_EQ(::lstat(first->folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(f.web().calls().size(), 1u);
  EXPECT_EQ(f.web().calls()[0].body, WindowDrops::kAssetNameCall);

  // A second drag replaces the promise and the folder; the seam was one-shot.
  auto second = target().beginDraggingSession({"text/plain"}, std::make_shared<Source>());
  ASSERT_TRUE(second);
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_EQ(f.window().drops().promise(), second->promise);
  EXPECT_FALSE(std::filesystem::exists(first->folder));
  ASSERT_EQ(f.web().calls().size(), 2u);

  // The late answer for the first drag renames only the first promise.
  f.web().calls()[0].done(std::optional<json::Value>(json::Value("Plan - Page 2")));
  EXPECT_EQ(first->promise->fileName("image/png"), "Plan - Page 2.png");
  EXPECT_EQ(second->promise->fileName("image/png"), "Unknown.png");
  // A failed or non-text answer changes nothing.
  f.web().calls()[1].done(std::optional<json::Value>(json::Value(7)));
  EXPECT_EQ(second->promise->fileName("image/png"), "Unknown.png");

  // A drag without an image offers no file and keeps the last promise.
  EXPECT_FALSE(target().beginDraggingSession({"text/plain"}, nullptr));
  EXPECT_EQ(f.window().drops().promise(), second->promise);

  // Closing removes the folder.
  f.windowPort().close();
  EXPECT_FALSE(std::filesystem::exists(second->folder));
}

// A drop may ask for the dragged file before the page's name has come: the
// file waits for the name, or for the end of the wait when none comes.
TEST_F(WindowDropsTest, theDraggedFileIsMadeOnlyOnceThePageHadItsChanceToNameIt) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    bool askFirst;  // the file is asked for before the page answers
    // Empty when the page never answers.
    std::optional<json::Value> answer;
    const char* made;
  };
  const Case cases[] = {
      {"the name comes before the file is asked for", false, json::Value("Poster Plan"), "Poster Plan.png"},
      {"the name comes after the file is asked for", true, json::Value("Poster Plan"), "Poster Plan.png"},
      {"a non-text answer ends the wait at once", true, json::Value(3), "Unknown.png"},
      {"no answer within the wait", true, std::nullopt, "Unknown.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.web().calls().clear();
    // Every case starts a new drag in the same window. The calls were cleared just before, so
    // index 0 is this drag's question to the page.
    auto outgoing = target().beginDraggingSession({"text/uri-list"}, std::make_shared<Source>());
    ASSERT_TRUE(outgoing);
    ASSERT_EQ(f.web().calls().size(), 1u);
    std::vector<std::string> made;
    // The name is read inside the callback, so the test sees the one in force when the promise
    // settles, not when the file was asked for.
    auto ask = [&] { outgoing->promise->whenSettled([&] { made.push_back(outgoing->promise->fileName("image/png")); }); };
    auto answer = [&] {
      if (c.answer) f.web().calls()[0].done(std::optional<json::Value>(*c.answer));
    };
    if (c.askFirst) {
      ask();
      // Stops one millisecond before the wait ends, when nothing may have been made yet. A page
      // answer then settles the promise; without one, the single millisecond below completes
      // kNameWait and the web view's name is used.
      f.queue.advance(WindowDrops::kNameWait - 1ms);
      EXPECT_TRUE(made.empty()) << "made under the web view's guess";
      answer();
    } else {
      // The name is already settled here, so asking has nothing to wait for.
      answer();
      ask();
    }
    f.queue.advance(1ms);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0], c.made);
    // The end of the wait or a late answer makes nothing twice.
    f.queue.advance(WindowDrops::kNameWait);
    answer();
    EXPECT_EQ(made.size(), 1u);
  }
}

// With no image there is nothing to promise, so the seam gets the formats, a null promise and an
// empty file type, and the page is not asked for a name. The seam is cleared after this one call.
TEST_F(WindowDropsTest, theSeamSeesADragWithoutAnImageToo) {
  // An optional, so that a seam that was never called differs from one called with empty items.
  std::optional<DraggingItems> seen;
  f.window().drops().smokeDragSession = [&](const DraggingItems& items) { seen = items; };
  EXPECT_FALSE(target().beginDraggingSession({"text/plain"}, nullptr));
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->formats, std::vector<std::string>{"text/plain"});
  EXPECT_EQ(seen->promise, nullptr);
  EXPECT_EQ(seen->fileType, "");
  EXPECT_FALSE(f.window().drops().smokeDragSession);
  EXPECT_TRUE(f.web().calls().empty());
}

}  // namespace
}  // namespace zorla
