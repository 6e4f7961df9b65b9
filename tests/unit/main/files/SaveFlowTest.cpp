/*
 * Sends save requests from a page through a launched application whose panels, sheets, queue and
 * recents are fakes. A request is first checked on the spot. It then gets its file from the
 * window's binding or from a save panel, may stop at a conflict sheet, and is written under a lock
 * before the window's session is updated and the page is answered. Panels and page answers move on
 * through the queue, so a test makes the window ready, saves, answers what is shown and then runs
 * the queue until idle. `SaveWorld` holds that setup and records what the page was told.
 */
#include "main/files/SaveFlow.h"

#include <gtest/gtest.h>
#include <cerrno>
#include <unistd.h>

#include <string>
#include <utility>

#include "main/bridge/Bootstrap.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ErrorWords.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::StudioFixture;
using testing::TempFolder;
using testing::writeFile;

// Id and name are pasted in without escaping, so they must be plain text. Changing only the name
// gives other bytes, and so another fingerprint, for the same document.
std::string projectText(const std::string& id, const std::string& name = "Board") {
  return R"({"format":"tessaron-ui","version":2,"id":")" + id + R"(","name":")" + name + R"(","pages":[]})";
}

// `base64` and `saveAs` are JSON values and not bool, so that a test can send a wrong type such as
// the text "true".
json::Object saveBody(std::string name, std::string data, json::Value base64 = false, json::Value saveAs = false) {
  return json::Object{{"type", "save"}, {"name", std::move(name)}, {"data", std::move(data)},
                      {"base64", std::move(base64)}, {"saveAs", std::move(saveAs)}};
}

// The page is rejected with an error's description, so tests compare that text and not the error
// itself.
std::string rejection(const Error& e) { return e.localizedDescription(); }

// A launched application whose first window shows document "doc-1", ready;
// with `file`, the window is bound to it and knows its current revision.
class SaveWorld {
 public:
  // The arguments are the application's command line. Tests that pass a self-test flag here go on
  // to set hooks on `f.run`.
  explicit SaveWorld(std::vector<std::string> args = {"zorla"}) : f(std::move(args)) {
    // Pages keep their names unless a test answers otherwise (`renameTo`).
    f.windows.onWebCall = [this](const FakeWebPort::Call& call) {
      // Null is the answer of a page that has no other text to offer; a save then writes the text
      // it was sent.
      json::Value answer = nullptr;
      const json::Value* value = json::member(call.arguments, "value");
      if (call.body == DocumentWindow::kFileNameCall) {
        fileNames.emplace_back(json::stringMember(call.arguments, "value").value_or(""));
      } else if (call.body == SaveFlow::kSaveNameCall) {
        namingAsks.emplace_back(json::stringMember(call.arguments, "value").value_or(""));
        // Despite its name, `renameTo` holds a whole project text and not a file name.
        if (renameTo) answer = json::Value(*renameTo);
      } else if (call.body == SaveFlow::kSavedFileCall) {
        outcomes.push_back(value ? *value : json::Value(nullptr));
        // True when the page hears of the file while the save's reply is still open. It is also
        // true when no save is being watched, so it proves something only for requests sent
        // through `save`.
        outcomeBeforeReply.push_back(!watched || !watched->answered);
        answer = true;
      } else {
        // Other calls into the page get no answer from here.
        return;
      }
      // The answer comes in a later turn of the queue, as a real page's would, so code that relied
      // on an immediate answer would fail here. `done` and `answer` are copied because `call` is
      // only a reference for the length of this handler.
      if (call.done) f.queue.post([done = call.done, answer] { done(std::optional<json::Value>(answer)); });
    };
    // The page handler is installed before the launch, so that calls made while the first window
    // opens already meet it.
    f.launch();
    // Self-test runs hand each ready window to the self-tests; these tests
    // play that part themselves.
    if (f.run) f.run->hooks().smokeReadyOverride = [](const std::shared_ptr<DocumentWindow>&) {};
  }

  // The file's bytes are fingerprinted at this moment, so whatever a test writes to the file
  // afterwards counts as a change from outside. The session is bound before the window becomes
  // ready. A window other than the first must have been opened beforehand.
  DocumentWindow& ready(std::optional<fs::path> file = std::nullopt, std::size_t index = 0,
                        const std::string& id = "doc-1") {
    auto& w = f.window(index);
    if (file) {
      auto s = w.session();
      s.file = *file;
      s.fingerprint = ProjectFileSafety::fingerprint(readFile(*file));
      w.setSession(s);
    }
    f.makeReady(w, StudioFixture::state(id));
    return w;
  }

  // Runs the queue until nothing is left to do. If a panel or sheet is waiting, the returned
  // answer is still open, and the test must answer that and run the queue again.
  std::shared_ptr<PageAnswer> save(DocumentWindow& w, json::Object body) {
    auto answer = f.post(w, std::move(body));
    // Set before the queue runs, so that calls to the page made during the save are measured
    // against this reply and not an earlier one.
    watched = answer;
    f.queue.runUntilIdle();
    return answer;
  }

  StudioFixture f;
  TempFolder dir;
  // The file names the pages were told to take, and the project text they
  // answer when a save asks for the text named after its file.
  std::vector<std::string> fileNames;
  std::vector<std::string> namingAsks;
  std::optional<std::string> renameTo;
  // What the pages were told about their saves' files, and whether each
  // came before the save's reply.
  std::vector<json::Value> outcomes;
  std::vector<bool> outcomeBeforeReply;
  // The reply of the newest request sent through `save`. Tests that post a request directly do not
  // change it.
  std::shared_ptr<PageAnswer> watched;
};

// `answers` catches a save that replies twice. The ASSERTs leave only this helper, so a calling
// test goes on after one fails.
void expectResolved(const PageAnswer& a, bool value) {
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.answers, 1);
  ASSERT_TRUE(a.value) << a.error;
  EXPECT_EQ(*a.value, json::Value(value));
}

void expectRejected(const PageAnswer& a, const std::string& text) {
  ASSERT_TRUE(a.answered);
  EXPECT_EQ(a.answers, 1);
  // A rejection carries no value, so false in `value` would be a cancelled save and not a refusal.
  EXPECT_FALSE(a.value);
  EXPECT_EQ(a.error, text);
}

TEST(SaveFlowTest, fileNameIsTheLastPathComponentAndFormatItsLowerCasedExtension) {
  struct Case {
    std::string name, file, format;
  };
  // A trailing slash is ignored, and the root stays "/". ".png" has the format png here, although
  // `std::filesystem` would call the whole name a stem without an extension. ".." has no format,
  // and neither has a name that ends in a dot.
  const Case cases[] = {
      {"../Board.PNG", "Board.PNG", "png"}, {"a/b/Plan.ixa/", "Plan.ixa", "ixa"}, {"Plan", "Plan", ""},
      {"Notes.tar.GZ", "Notes.tar.GZ", "gz"},  {"trailing.", "trailing.", ""},     {"/", "/", ""},
      {".png", ".png", "png"},                 {"dir/..", "..", ""},               {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveFlow::fileName(c.name), c.file) << c.name;
    EXPECT_EQ(SaveFlow::format(SaveFlow::fileName(c.name)), c.format) << c.name;
  }
}

// The words the page and the person see, spelled out once here: every other
// test compares against the constants, which a typo would slip through.
TEST(SaveFlowTest, repliesAndQuestionsUseTheseExactWords) {
  const std::pair<std::string, std::string> texts[] = {
      {std::string(SaveFlow::kNotOpened), "The document has not finished opening"},
      {std::string(SaveFlow::kInvalidRequest), "Another save is in progress or export is invalid"},
      {std::string(SaveFlow::kUnsupportedFormat), "Unsupported format"},
      {std::string(SaveFlow::kInvalidData), "Invalid file data"},
      {std::string(SaveFlow::kOtherProject), "The saved project does not belong to this window"},
      {std::string(SaveFlow::kChangedMessage), "The saved project changed outside Zorla."},
      {std::string(SaveFlow::kRemovedMessage), "The saved project was removed outside Zorla."},
      {std::string(SaveFlow::kConflictInformative),
       "Overwrite replaces that external version with this window's contents. Save As keeps a separate copy."},
      {rejection(SaveFlow::openElsewhereError()),
       "The operation couldn\u2019t be completed. (This file is already open in another window. Choose a different "
       "filename. error 3.)"},
      {rejection(SaveFlow::documentChangedError()),
       "The operation couldn\u2019t be completed. (The window document changed while saving. error 4.)"},
      {rejection(SaveFlow::figTargetError()),
       "The operation couldn\u2019t be completed. (.fig source files cannot be overwritten. Choose a .ixa project or "
       "another export format. error 5.)"},
  };
  for (const auto& [actual, expected] : texts) EXPECT_EQ(actual, expected);
}

TEST(SaveFlowTest, refusedRequestsAreAnsweredAtOnceInCheckOrderAndStartNothing) {
  const std::string invalidProject = rejection(Error::own("Invalid Tessaron project", 2));
  struct Case {
    const char* label;
    bool ready;
    // The flag is set by hand, with no other save running behind it.
    bool inFlight;
    json::Object body;
    std::string expected;
  };
  // `saveBody` fills in each key, so a missing one has to be taken out again.
  json::Object noData = saveBody("a.png", "");
  noData.erase("data");
  json::Object noName = saveBody("a.png", "");
  noName.erase("name");
  // The name with a NUL inside is given its length, 13, because the literal would otherwise end
  // after "Plan.ixa". Read whole, its extension is png, but a system call would stop at the NUL
  // and open Plan.ixa, so such a name is refused. Base64 is read strictly: "aGVsbG8=" would be
  // "hello", but a line break inside it or a missing "=" makes the data invalid.
  const Case cases[] = {
      {"before ready", false, false, saveBody("a.ixa", projectText("doc-1")), std::string(SaveFlow::kNotOpened)},
      {"save in flight", true, true, saveBody("a.png", "x"), std::string(SaveFlow::kInvalidRequest)},
      {"no data", true, false, noData, std::string(SaveFlow::kInvalidRequest)},
      {"data not a text", true, false, json::Object{{"type", "save"}, {"name", "a.png"}, {"data", 5}},
       std::string(SaveFlow::kInvalidRequest)},
      {"no name", true, false, noName, std::string(SaveFlow::kInvalidRequest)},
      {"name not a text", true, false, json::Object{{"type", "save"}, {"name", 3}, {"data", "x"}},
       std::string(SaveFlow::kInvalidRequest)},
      {"NUL inside the name", true, false, saveBody(std::string("Plan.ixa\0.png", 13), "x"),
       std::string(SaveFlow::kInvalidRequest)},
      {"unlisted extension", true, false, saveBody("tool.exe", "x"), std::string(SaveFlow::kUnsupportedFormat)},
      {"no extension", true, false, saveBody("Board", "x"), std::string(SaveFlow::kUnsupportedFormat)},
      {"line break inside Base64", true, false, saveBody("a.png", "aGVs\nbG8=", true),
       std::string(SaveFlow::kInvalidData)},
      {"Base64 without padding", true, false, saveBody("a.png", "aGVsbG8", true), std::string(SaveFlow::kInvalidData)},
      {"project that is not JSON", true, false, saveBody("a.ixa", "not json"),
       rejection(Error::json("any reader message"))},
      {"project with a wrong format", true, false,
       saveBody("a.ixa", R"({"format":"Tessaron-UI","version":2,"id":"doc-1","pages":[]})"), invalidProject},
      {"project of another document", true, false, saveBody("a.ixa", projectText("doc-2")),
       std::string(SaveFlow::kOtherProject)},
      {"project of another document in Base64", true, false,
       saveBody("a.ixa", Base64::encode(projectText("doc-2")), true), std::string(SaveFlow::kOtherProject)},
  };
  for (const auto& c : cases) {
    SaveWorld world;
    auto& w = c.ready ? world.ready(world.dir / "Board.ixa") : world.f.window();
    if (!c.ready) writeFile(world.dir / "Board.ixa", "untouched");
    w.setSaveInFlight(c.inFlight);
    std::string before = readFile(world.dir / "Board.ixa");
    // Posted directly, because `save` would run the queue and so hide a reply that came late.
    auto answer = world.f.post(w, c.body);
    // Answered before the message handler returned.
    expectRejected(*answer, c.expected);
    world.f.queue.runUntilIdle();
    // A refused request must leave the flag as it found it. Clearing it would let a further save
    // start beside the one that set it.
    EXPECT_EQ(w.saveInFlight(), c.inFlight) << c.label;
    EXPECT_TRUE(world.f.panels.shown.empty()) << c.label;
    EXPECT_TRUE(world.f.sheets.shown.empty()) << c.label;
    EXPECT_EQ(readFile(world.dir / "Board.ixa"), before) << c.label;
    EXPECT_TRUE(world.f.versions.added.empty()) << c.label;
  }
}

TEST(SaveFlowTest, dataIsLimitedByItsUtf8BytesBeforeDecoding) {
  SaveWorld world;
  auto& w = world.ready();
  // One byte short of the limit passes it and meets the next check.
  auto shortOfIt = world.save(w, saveBody("big.exe", std::string(SaveFlow::kMaxDataBytes - 1, 'a')));
  // The extension exe is unsupported, so this error shows both that the size passed and that size
  // is checked before format.
  expectRejected(*shortOfIt, std::string(SaveFlow::kUnsupportedFormat));
  auto atIt = world.save(w, saveBody("big.png", std::string(SaveFlow::kMaxDataBytes, 'a')));
  // The limit itself is already too much: `kMaxDataBytes` bytes are refused and one byte less is
  // accepted.
  expectRejected(*atIt, std::string(SaveFlow::kInvalidRequest));
  // Counted in bytes, not characters: 75,000,000 two-byte characters.
  std::string accented;
  accented.reserve(SaveFlow::kMaxDataBytes);
  // Two bytes each add up to exactly `kMaxDataBytes`, 150,000,000. A count of characters would see
  // half of that and let the data through.
  for (std::size_t i = 0; i < SaveFlow::kMaxDataBytes / 2; ++i) accented += "\u00e9";
  auto wide = world.save(w, saveBody("big.txt", std::move(accented)));
  expectRejected(*wide, std::string(SaveFlow::kInvalidRequest));
  EXPECT_TRUE(world.f.panels.shown.empty());
}

TEST(SaveFlowTest, exportOffersItsNameInASavePanelAndWritesTheDecodedBytes) {
  SaveWorld world;
  auto& w = world.ready();
  // Kept to show at the end that an export leaves the window's binding, document and fingerprint
  // alone.
  WindowSession before = w.session();
  auto noted = world.f.recents.noted.size();
  // The length is given because the bytes include a NUL, where the literal would otherwise end.
  // The line endings and the NUL must all arrive in the file unchanged.
  const std::string png("\x89PNG\r\n\x1a\n\0\x01", 10);
  auto answer = world.save(w, saveBody("../Board.PNG", Base64::encode(png), true));
  ASSERT_EQ(world.f.panels.shown.size(), 1u);
  const auto& panel = world.f.panels.shown[0];
  EXPECT_TRUE(panel.save);
  EXPECT_EQ(panel.window, &w.window());
  // The folder part of the page's name is dropped, so the page cannot steer the panel to another
  // folder. The name keeps its capitals, while the extension handed to the panel is lower-cased.
  EXPECT_EQ(panel.saveRequest.name, "Board.PNG");
  EXPECT_EQ(panel.saveRequest.extensions, std::vector<std::string>{"png"});
  EXPECT_FALSE(panel.saveRequest.directory);
  EXPECT_FALSE(answer->answered);
  EXPECT_TRUE(w.saveInFlight());
  EXPECT_TRUE(w.showsSheet());

  // A second save while the panel waits is refused; the first goes on.
  auto second = world.save(w, saveBody("Other.png", Base64::encode(png), true));
  // The refusal must not end the first save: its panel is still open, and its answer comes only
  // after the choice below.
  expectRejected(*second, std::string(SaveFlow::kInvalidRequest));

  world.f.panels.choose(world.dir / "Board.PNG");
  world.f.queue.runUntilIdle();
  expectResolved(*answer, true);
  EXPECT_EQ(readFile(world.dir / "Board.PNG"), png);
  EXPECT_FALSE(w.saveInFlight());
  // An export changes nothing about the window's own file.
  EXPECT_EQ(w.session(), before);
  EXPECT_FALSE(world.f.windowPort().representedFile());
  EXPECT_EQ(world.f.recents.noted.size(), noted);
  EXPECT_TRUE(world.f.versions.added.empty());
  // The lock exists only during the write, for exports as well as for projects.
  EXPECT_FALSE(fs::exists(ProjectFileSafety::lockPath(world.dir / "Board.PNG")));
}

TEST(SaveFlowTest, onlyTheBooleanTrueMeansBase64) {
  SaveWorld world;
  auto& w = world.ready();
  // The text "true" is no Boolean: the data is taken as it is.
  auto answer = world.save(w, saveBody("notes.txt", "aGk=", "true"));
  world.f.panels.choose(world.dir / "notes.txt");
  world.f.queue.runUntilIdle();
  expectResolved(*answer, true);
  // Decoded, "aGk=" would be "hi"; the file holds the four characters as they were sent.
  EXPECT_EQ(readFile(world.dir / "notes.txt"), "aGk=");
}

TEST(SaveFlowTest, cancelledPanelAnswersFalseAndWritesNothing) {
  SaveWorld world;
  auto& w = world.ready();
  auto answer = world.save(w, saveBody("a.svg", "<svg/>"));
  world.f.panels.cancelNext();
  world.f.queue.runUntilIdle();
  // Cancelling is an answer and not an error: the page's save resolves with false.
  expectResolved(*answer, false);
  EXPECT_TRUE(world.outcomes.empty()) << "the page is told of no file";
  EXPECT_FALSE(w.saveInFlight());
  // The empty folder shows that no lock or half-written file stays behind either.
  EXPECT_TRUE(world.dir.entries().empty());
  // The window can save again.
  auto again = world.save(w, saveBody("a.svg", "<svg/>"));
  // `open` counts the panels still waiting, so the cancelled one is not included. A flag left set
  // by the cancelled save would have refused this request without a panel.
  EXPECT_EQ(world.f.panels.open(), 1);
  EXPECT_FALSE(again->answered);
}

TEST(SaveFlowTest, boundProjectIsWrittenWithoutAPanelUnderTheLockAfterKeepingAVersion) {
  SaveWorld world;
  auto file = world.dir / "Board.ixa";
  const std::string old = projectText("doc-1", "Old");
  writeFile(file, old);
  auto& w = world.ready(file);
  // Launching and making the window ready may already have written defaults and noted files, so
  // the test measures what the save adds.
  int writes = world.f.defaults.writes;
  auto noted = world.f.recents.noted.size();
  const std::string saved = projectText("doc-1", "New");
  auto answer = world.save(w, saveBody("Board.ixa", saved));
  expectResolved(*answer, true);
  EXPECT_TRUE(world.f.panels.shown.empty());
  EXPECT_EQ(readFile(file), saved);
  EXPECT_FALSE(fs::exists(ProjectFileSafety::lockPath(file)));
  ASSERT_EQ(world.f.versions.added.size(), 1u);
  // The session, the version and the recents all carry the canonical path, with links resolved, so
  // that one file has one name throughout.
  EXPECT_EQ(world.f.versions.added[0].first, fs::canonical(file));
  EXPECT_EQ(world.f.versions.added[0].second, old) << "the version keeps what the file held before";
  EXPECT_EQ(w.session().file, fs::canonical(file));
  EXPECT_EQ(w.session().documentId, "doc-1");
  // The session now knows the new bytes. With the old fingerprint, the next save would take this
  // window's own write for a change from outside.
  EXPECT_EQ(w.session().fingerprint, ProjectFileSafety::fingerprint(saved));
  EXPECT_EQ(world.f.windowPort().representedFile(), fs::canonical(file));
  ASSERT_EQ(world.f.recents.noted.size(), noted + 1);
  EXPECT_EQ(world.f.recents.noted.back(), fs::canonical(file));
  EXPECT_GT(world.f.defaults.writes, writes);
  // The window's session is stored as part of the save, so the new binding is on record before
  // anything else happens.
  EXPECT_EQ(world.f.defaults.value(Studio::kSessionsKey), json::Value(json::Array{w.session().record()}));
  EXPECT_FALSE(w.saveInFlight());
}

TEST(SaveFlowTest, unboundProjectAndSaveAsChooseAFileThatIsWrittenWithoutRevisionCheckAndBound) {
  // There are two ways to the panel: a window without a file, and a bound window whose request
  // says `saveAs`. `bound` is passed as that member below.
  for (bool bound : {false, true}) {
    SaveWorld world;
    auto file = world.dir / "Board.ixa";
    writeFile(file, projectText("doc-1"));
    auto& w = bound ? world.ready(file) : world.ready();
    // Whatever the chosen file holds is replaced: the person chose it.
    auto chosen = world.dir / "Copy.ixa";
    writeFile(chosen, "someone else's bytes");
    const std::string saved = projectText("doc-1", "Copy");
    auto answer = world.save(w, saveBody("Board.ixa", saved, false, bound));
    ASSERT_EQ(world.f.panels.open(), 1) << bound;
    EXPECT_EQ(world.f.panels.shown[0].saveRequest.name, "Board.ixa");
    world.f.panels.choose(chosen);
    world.f.queue.runUntilIdle();
    expectResolved(*answer, true);
    EXPECT_EQ(readFile(chosen), saved);
    EXPECT_EQ(readFile(file), projectText("doc-1")) << "the old file is left as it was";
    EXPECT_EQ(w.session().file, fs::canonical(chosen));
    // From here on the window belongs to the chosen file, and a later plain save would be compared
    // with these bytes.
    EXPECT_EQ(w.session().fingerprint, ProjectFileSafety::fingerprint(saved));
  }
}

TEST(SaveFlowTest, externalChangeAsksAndEachAnswerDoesWhatItSays) {
  // The values are positions in the sheet's button list, which is checked below, so the order of
  // the buttons is part of what the save relies on.
  enum Answer { cancel = 0, saveAs = 1, overwrite = 2 };
  for (int button : {cancel, saveAs, overwrite}) {
    SaveWorld world;
    auto file = world.dir / "Board.ixa";
    writeFile(file, projectText("doc-1", "Loaded"));
    auto& w = world.ready(file);
    const std::string outside = projectText("doc-1", "Edited outside");
    // Written after the window took its fingerprint, so the file no longer matches the session and
    // the save has to ask.
    writeFile(file, outside);
    const std::string saved = projectText("doc-1", "Ours");
    auto answer = world.save(w, saveBody("Board.ixa", saved));
    ASSERT_EQ(world.f.sheets.shown.size(), 1u);
    const Alert& alert = world.f.sheets.shown[0].alert;
    EXPECT_EQ(alert.message, SaveFlow::kChangedMessage);
    EXPECT_EQ(alert.informative, SaveFlow::kConflictInformative);
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "Save As\u2026", "Overwrite"}));
    EXPECT_EQ(alert.cancelButton, 0);
    EXPECT_EQ(world.f.sheets.shown[0].window, &w.window());
    EXPECT_EQ(readFile(file), outside) << "nothing is written before the answer";
    EXPECT_TRUE(w.saveInFlight());

    world.f.sheets.answerNext(button);
    world.f.queue.runUntilIdle();
    auto copy = world.dir / "Copy.ixa";
    // Save As leads to a second question, the panel, so the save is still open until a file is
    // chosen there.
    if (button == saveAs) {
      ASSERT_EQ(world.f.panels.open(), 1);
      EXPECT_EQ(world.f.panels.shown[0].saveRequest.name, "Board.ixa");
      world.f.panels.choose(copy);
      world.f.queue.runUntilIdle();
    }
    // Both ways of writing resolve with true; only Cancel resolves with false.
    expectResolved(*answer, button != cancel);
    EXPECT_FALSE(w.saveInFlight());
    EXPECT_EQ(readFile(file), button == overwrite ? saved : outside) << button;
    EXPECT_EQ(fs::exists(copy), button == saveAs);
    if (button == saveAs) {
      EXPECT_EQ(readFile(copy), saved);
    }
    if (button == cancel) {
      // Cancel keeps the fingerprint of what was loaded. The file still differs from it, so the
      // next save asks again and does not quietly replace the outside edit.
      EXPECT_EQ(w.session().fingerprint, ProjectFileSafety::fingerprint(projectText("doc-1", "Loaded")));
    } else {
      EXPECT_EQ(w.session().fingerprint, ProjectFileSafety::fingerprint(saved));
      EXPECT_EQ(w.session().file, fs::canonical(button == saveAs ? copy : file));
    }
  }
}

TEST(SaveFlowTest, removedFileAsksWithItsOwnMessageAndOverwriteCreatesItAgain) {
  SaveWorld world;
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  // With the file gone there are no bytes to compare, which is a conflict of its own and not a
  // first save. Without the question, a file deleted on purpose would come back unnoticed.
  fs::remove(file);
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1", "Back")));
  ASSERT_EQ(world.f.sheets.shown.size(), 1u);
  EXPECT_EQ(world.f.sheets.shown[0].alert.message, SaveFlow::kRemovedMessage);
  world.f.sheets.answerNext(SaveFlow::kOverwrite);
  world.f.queue.runUntilIdle();
  expectResolved(*answer, true);
  EXPECT_EQ(readFile(file), projectText("doc-1", "Back"));
}

TEST(SaveFlowTest, overwriteAfterAnotherOutsideChangeAsksAgain) {
  SaveWorld world;
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  writeFile(file, projectText("doc-1", "Outside once"));
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1", "Ours")));
  ASSERT_EQ(world.f.sheets.shown.size(), 1u);
  // Changes the file while the sheet is open. Overwrite agrees to replace only the revision the
  // question was about, so the file has to be compared again after the answer.
  writeFile(file, projectText("doc-1", "Outside twice"));
  world.f.sheets.answerNext(SaveFlow::kOverwrite);
  world.f.queue.runUntilIdle();
  ASSERT_EQ(world.f.sheets.shown.size(), 2u);
  EXPECT_EQ(world.f.sheets.shown[1].alert.message, SaveFlow::kChangedMessage);
  EXPECT_FALSE(answer->answered);
  EXPECT_EQ(readFile(file), projectText("doc-1", "Outside twice"));
  // Nothing changed during the second question, so this answer is carried out.
  world.f.sheets.answerNext(SaveFlow::kOverwrite);
  world.f.queue.runUntilIdle();
  expectResolved(*answer, true);
  EXPECT_EQ(readFile(file), projectText("doc-1", "Ours"));
}

TEST(SaveFlowTest, heldLockFailsTheSaveAndLeavesLockAndFileAlone) {
  SaveWorld world;
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  WindowSession before = w.session();
  // Stands in for another program that is writing the file at this moment.
  writeFile(ProjectFileSafety::lockPath(file), R"({"pid":1,"writer":"tool"})");
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1", "Ours")));
  expectRejected(*answer, rejection(ProjectFileSafety::lockHeldError()));
  EXPECT_EQ(readFile(file), projectText("doc-1"));
  // The lock belongs to the other writer. A failed save that removed it would let two programs
  // write at once.
  EXPECT_EQ(readFile(ProjectFileSafety::lockPath(file)), R"({"pid":1,"writer":"tool"})");
  // The fingerprint in particular must stay, as nothing was written that it could describe.
  EXPECT_EQ(w.session(), before);
  EXPECT_FALSE(w.saveInFlight());
  // Once the other writer is done, the same window saves.
  fs::remove(ProjectFileSafety::lockPath(file));
  expectResolved(*world.save(w, saveBody("Board.ixa", projectText("doc-1", "Ours"))), true);
}

// Destinations the save must refuse, reached directly or through links; the
// file at the end of each is left as it was.
TEST(SaveFlowTest, unsafeDestinationsAreRefusedWithTheirOwnErrors) {
  struct Case {
    const char* label;
    std::string request;    // file name asked for by the page
    std::string chosen;     // what the person picks in the panel
    std::string link;       // when set: `chosen` is a link to this
    bool saveAs;
    Error expected;
  };
  // The name alone is not enough to judge a destination: Shot.png is a fine name for an export,
  // but as a link it leads to Design.fig or Plan.ixa. Links and dot-dot have to be resolved before
  // the checks, and the extension is compared in any case, as Design.FIG shows.
  const Case cases[] = {
      {"project saved over a .fig", "Board.ixa", "Design.fig", "", false, SaveFlow::figTargetError()},
      {"project saved through a link to a .fig", "Board.ixa", "Board-link.ixa", "Design.fig", false,
       SaveFlow::figTargetError()},
      {"export through a link to a .fig", "Shot.png", "Shot.png", "Design.fig", false, SaveFlow::figTargetError()},
      {"export in capital FIG", "Shot.png", "Design.FIG", "", false, SaveFlow::figTargetError()},
      {"another window's file", "Board.ixa", "Other.ixa", "", false, SaveFlow::openElsewhereError()},
      {"another window's file through a link", "Board.ixa", "Other-link.ixa", "Other.ixa", false,
       SaveFlow::openElsewhereError()},
      {"another window's file with dot-dot", "Board.ixa", "sub/../Other.ixa", "", false,
       SaveFlow::openElsewhereError()},
      {"export over a project", "Shot.png", "Plan.ixa", "", false, SaveFlow::exportOverProjectError()},
      {"export through a link to a project", "Shot.png", "Shot.png", "Plan.ixa", false,
       SaveFlow::exportOverProjectError()},
  };
  for (const auto& c : cases) {
    SaveWorld world;
    // The folder must exist, because the system walks into "sub" before it follows the dot-dot
    // back out.
    fs::create_directory(world.dir / "sub");
    writeFile(world.dir / "Design.fig", "fig-kiwi original");
    writeFile(world.dir / "Plan.ixa", projectText("doc-9"));
    writeFile(world.dir / "Other.ixa", projectText("doc-2"));
    auto& w = world.ready();
    // Opens a second window, which the next line binds to Other.ixa with a document of its own.
    world.f.studio->command("new");
    world.ready(world.dir / "Other.ixa", 1, "doc-2");
    // The first path is what the link points to, the second is the link itself.
    if (!c.link.empty()) fs::create_symlink(world.dir / c.link, world.dir / c.chosen);
    // A project must carry this window's id, or it would be refused before any panel opened. An
    // export may hold any text.
    std::string data = fs::path(c.request).extension() == ".ixa" ? projectText("doc-1") : "bytes";
    auto answer = world.save(w, saveBody(c.request, data));
    ASSERT_EQ(world.f.panels.open(), 1) << c.label;
    world.f.panels.choose(world.dir / c.chosen);
    world.f.queue.runUntilIdle();
    expectRejected(*answer, rejection(c.expected));
    // The person is told too, on the window, with the file and in plain words.
    ASSERT_EQ(world.f.sheets.shown.size(), 1u) << c.label;
    const auto& alert = world.f.sheets.shown[0];
    EXPECT_EQ(alert.window, &w.window()) << c.label;
    // The wording follows what the page asked for, not what was picked: Shot.png saved over
    // Plan.ixa is still a failed export.
    EXPECT_EQ(alert.alert.message, c.request.ends_with(".ixa") ? "Unable to save project" : "Unable to export");
    // The notice names the file as the person picked it. For Board-link.ixa that is the link, not
    // the Design.fig behind it.
    const std::string chosenName = fs::path(c.chosen).filename().string();
    EXPECT_TRUE(alert.alert.informative.starts_with("\u201C" + chosenName + "\u201D in ")) << alert.alert.informative;
    EXPECT_TRUE(alert.alert.informative.ends_with(": " + ErrorWords::reason(c.expected))) << alert.alert.informative;
    EXPECT_FALSE(w.saveInFlight()) << c.label;
    // A refused destination must not become the window's file, or the next save would go there
    // without a panel.
    EXPECT_FALSE(w.session().file) << c.label;
    EXPECT_EQ(readFile(world.dir / "Design.fig"), "fig-kiwi original") << c.label;
    EXPECT_EQ(readFile(world.dir / "Plan.ixa"), projectText("doc-9")) << c.label;
    EXPECT_EQ(readFile(world.dir / "Other.ixa"), projectText("doc-2")) << c.label;
    EXPECT_TRUE(world.f.versions.added.empty()) << c.label;
  }
}

TEST(SaveFlowTest, anotherWindowBoundThroughALinkKeepsItsFile) {
  SaveWorld world;
  writeFile(world.dir / "Real.ixa", projectText("doc-2"));
  fs::create_symlink(world.dir / "Real.ixa", world.dir / "Alias.ixa");
  auto& w = world.ready();
  world.f.studio->command("new");
  auto& other = world.ready(world.dir / "Real.ixa", 1, "doc-2");
  auto s = other.session();
  // Now the other window knows the file by its link, while the panel below picks the real path.
  // The two match only if both are resolved before they are compared; resolving the chosen path
  // alone would miss it.
  s.file = world.dir / "Alias.ixa";
  other.setSession(s);
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1")));
  world.f.panels.choose(world.dir / "Real.ixa");
  world.f.queue.runUntilIdle();
  expectRejected(*answer, rejection(SaveFlow::openElsewhereError()));
  EXPECT_EQ(readFile(world.dir / "Real.ixa"), projectText("doc-2"));
}

TEST(SaveFlowTest, projectSaveThroughALinkWritesTheFileItPointsToAndBindsThat) {
  SaveWorld world;
  writeFile(world.dir / "Real.ixa", "old");
  fs::create_symlink(world.dir / "Real.ixa", world.dir / "Alias.ixa");
  world.renameTo = projectText("doc-1", "Alias");
  auto& w = world.ready();
  auto answer = world.save(w, saveBody("Untitled.ixa", projectText("doc-1", "Untitled")));
  world.f.panels.choose(world.dir / "Alias.ixa");
  world.f.queue.runUntilIdle();
  expectResolved(*answer, true);
  // The write goes to the file behind the link. Putting a new file in the link's place would leave
  // Real.ixa with its old bytes.
  EXPECT_TRUE(fs::is_symlink(world.dir / "Alias.ixa"));
  EXPECT_EQ(readFile(world.dir / "Real.ixa"), projectText("doc-1", "Alias"));
  // The page takes the name the written text carries: the one chosen.
  EXPECT_EQ(world.fileNames, std::vector<std::string>{"Alias.ixa"});
  // The real path is bound, so a later save no longer depends on where the link points.
  EXPECT_EQ(w.session().file, fs::canonical(world.dir / "Real.ixa"));
}

TEST(SaveFlowTest, windowThatStopsShowingTheProjectWhileThePanelIsOpenIsRefused) {
  SaveWorld world;
  auto& w = world.ready();
  // The project's id matched the window when the request came in. A panel can stay open for long,
  // so the match has to be checked again once a file is chosen; without that, doc-1 would be
  // written from a window that now shows doc-2.
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1")));
  // The page moved on to another document meanwhile.
  world.f.post(w, json::Object{{"type", "state"}, {"state", StudioFixture::state("doc-2")}});
  world.f.panels.choose(world.dir / "Board.ixa");
  world.f.queue.runUntilIdle();
  expectRejected(*answer, rejection(SaveFlow::documentChangedError()));
  EXPECT_FALSE(fs::exists(world.dir / "Board.ixa"));
  EXPECT_FALSE(w.saveInFlight());
}

TEST(SaveFlowTest, aVersionIsKeptOnlyWhenTheSaveReallyReplacesTheFile) {
  const std::string loaded = projectText("doc-1", "Loaded");
  const std::string outside = projectText("doc-1", "Outside");
  const std::string ours = projectText("doc-1", "Ours");
  struct Case {
    const char* label;
    std::optional<std::string> outsideWrite;  // written over the file after it was loaded
    std::string saved;
    std::optional<int> conflictAnswer;
    bool lockHeld;
    std::vector<std::string> kept;  // what the versions hold
  };
  // A version holds what the file had just before the write: after an outside change that is the
  // outside text, not the one loaded. When the new bytes equal those on disk nothing is lost, so
  // no version is kept, and the same holds when the save is cancelled or fails.
  const std::vector<Case> cases{
      {"an edited document", std::nullopt, ours, std::nullopt, false, {loaded}},
      {"an unchanged document", std::nullopt, loaded, std::nullopt, false, {}},
      {"Cancel at the changed-outside question", outside, ours, SaveFlow::kCancel, false, {}},
      {"Overwrite at the changed-outside question", outside, ours, SaveFlow::kOverwrite, false, {outside}},
      {"Overwrite with what the outside file holds", outside, outside, SaveFlow::kOverwrite, false, {}},
      {"a held lock", std::nullopt, ours, std::nullopt, true, {}},
  };
  for (const auto& c : cases) {
    SaveWorld world;
    auto file = world.dir / "Board.ixa";
    writeFile(file, loaded);
    auto& w = world.ready(file);
    if (c.outsideWrite) writeFile(file, *c.outsideWrite);
    if (c.lockHeld) writeFile(ProjectFileSafety::lockPath(file), "held");
    auto answer = world.save(w, saveBody("Board.ixa", c.saved));
    // Set only where the file changed outside, since no sheet appears in the other cases.
    if (c.conflictAnswer) {
      ASSERT_EQ(world.f.sheets.shown.size(), 1u) << c.label;
      world.f.sheets.answerNext(*c.conflictAnswer);
      world.f.queue.runUntilIdle();
    }
    // Only that an answer came is checked, as the cases end differently: the held lock rejects,
    // Cancel gives false and the rest give true.
    EXPECT_TRUE(answer->answered) << c.label;
    std::vector<std::string> kept;
    for (const auto& [path, content] : world.f.versions.added) kept.push_back(content);
    EXPECT_EQ(kept, c.kept) << c.label;
  }
}

TEST(SaveFlowTest, versionThatCannotBeKeptDoesNotStopTheSave) {
  SaveWorld world;
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  // Makes the version store report a full disk. Keeping a version is an extra, and its failure
  // must not cost the person the save itself.
  world.f.versions.failure = Error::posix(ENOSPC);
  expectResolved(*world.save(w, saveBody("Board.ixa", projectText("doc-1", "Ours"))), true);
  EXPECT_EQ(readFile(file), projectText("doc-1", "Ours"));
}

TEST(SaveFlowTest, firstSaveOfANewFileKeepsNoVersion) {
  SaveWorld world;
  auto& w = world.ready();
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1")));
  world.f.panels.choose(world.dir / "Board.ixa");
  world.f.queue.runUntilIdle();
  expectResolved(*answer, true);
  // The chosen file did not exist, so there were no earlier bytes to keep.
  EXPECT_TRUE(world.f.versions.added.empty());
}

TEST(SaveFlowTest, selfTestSaveDirectoryWritesThereAfterCancellingThePanel) {
  SaveWorld world({"zorla", "--lifecycle-smoke-test"});
  auto& w = world.ready();
  // With this hook the panel is still shown, then cancelled by the program, and the save goes on
  // into the given folder as if the person had chosen it.
  world.f.run->hooks().smokeSaveDirectory = world.dir.path();
  // Posted directly, so that the panel can be seen still open before the queue runs and cancels
  // it.
  auto answer = world.f.post(w, saveBody("../Board.ixa", projectText("doc-1")));
  ASSERT_EQ(world.f.panels.shown.size(), 1u);
  EXPECT_EQ(world.f.panels.shown[0].saveRequest.directory, world.dir.path());
  EXPECT_FALSE(world.f.panels.shown[0].answered);
  world.f.queue.runUntilIdle();
  EXPECT_TRUE(world.f.panels.shown[0].cancelledByProgram);
  expectResolved(*answer, true);
  // The "../" is dropped here as well, so the file lands inside the folder and not beside it.
  EXPECT_EQ(readFile(world.dir / "Board.ixa"), projectText("doc-1"));
  EXPECT_EQ(w.session().file, fs::canonical(world.dir / "Board.ixa"));
  EXPECT_TRUE(world.f.recents.noted.empty()) << "self-test runs note no recent documents";

  // The next save goes to the bound file and, in this run, keeps no version.
  expectResolved(*world.save(w, saveBody("Board.ixa", projectText("doc-1", "Again"))), true);
  EXPECT_TRUE(world.f.versions.added.empty());
}

TEST(SaveFlowTest, selfTestCancelledPanelsAnswerFalse) {
  SaveWorld world({"zorla", "--lifecycle-smoke-test"});
  auto& w = world.ready();
  // Unlike the save directory above, this hook leaves the cancelled panel with its usual meaning:
  // false, and nothing written.
  world.f.run->hooks().smokeCancelSavePanels = true;
  auto answer = world.save(w, saveBody("Board.png", "x"));
  EXPECT_TRUE(world.f.panels.shown.at(0).cancelledByProgram);
  expectResolved(*answer, false);
  EXPECT_TRUE(world.dir.entries().empty());
}

TEST(SaveFlowTest, selfTestConflictResponsesAnswerTheSheetAndAreUsedUp) {
  SaveWorld world({"zorla", "--lifecycle-smoke-test"});
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  writeFile(file, projectText("doc-1", "Outside"));
  // 2 is the position of Overwrite among the sheet's buttons. A response is taken from the list
  // when it is used, so one entry answers one sheet.
  world.f.run->hooks().smokeConflictResponses = {2};
  auto answer = world.save(w, saveBody("Board.ixa", projectText("doc-1", "Ours")));
  EXPECT_TRUE(world.f.run->hooks().smokeConflictResponses.empty());
  ASSERT_EQ(world.f.sheets.shown.size(), 1u);
  // The sheet was really shown and then answered by the run, so the self-test takes the same path
  // as a person would.
  EXPECT_TRUE(world.f.sheets.shown[0].answered);
  expectResolved(*answer, true);
  EXPECT_EQ(readFile(file), projectText("doc-1", "Ours"));
}

TEST(SaveFlowTest, integrationSelfTestKeepsVersions) {
  SaveWorld world({"zorla", "--integration-smoke-test"});
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  expectResolved(*world.save(w, saveBody("Board.ixa", projectText("doc-1", "Ours"))), true);
  // The lifecycle self-test above keeps no versions, so the choice depends on which self-test is
  // running and not on self-tests as such.
  EXPECT_EQ(world.f.versions.added.size(), 1u);
}

TEST(SaveFlowTest, closedWindowEndsItsSaveWithoutWriting) {
  SaveWorld world;
  auto& w = world.ready();
  auto answer = world.save(w, saveBody("Shot.png", "x"));
  // The panel is still open when its window goes away. The save must then end with an answer, so
  // that the page is not left waiting, and the later choice of a file must have no effect.
  w.closeApproved();
  world.f.panels.choose(world.dir / "Shot.png");
  world.f.queue.runUntilIdle();
  // False, as for a cancelled save: closing the window is not reported as an error.
  expectResolved(*answer, false);
  EXPECT_FALSE(fs::exists(world.dir / "Shot.png"));
}

}  // namespace
}  // namespace zorla

namespace zorla {
namespace {

// A document without a name of its own is named after the file it is first
// saved to: the page is offered the chosen file's name before the write, and
// the text it answers is what is written.
TEST(SaveFlowTest, aProjectSavedToANewFileIsWrittenAsThePageNamedItAfterTheFile) {
  struct Case {
    const char* label;
    std::optional<std::string> answer;  // the page's answer; nullopt: null
    bool taken;
  };
  // The page's answer goes through the same tests as a request: it must be a project, and this
  // window's. If it fails them the save does not fail, but writes the text it was first sent.
  const Case cases[] = {
      {"renamed", projectText("doc-1", "Chosen"), true},
      {"kept its own name", std::nullopt, false},
      {"another project's text", projectText("doc-2", "Chosen"), false},
      {"not a project", std::string("not json"), false},
  };
  for (const auto& c : cases) {
    SaveWorld world;
    world.renameTo = c.answer;
    auto& w = world.ready();
    const std::string sent = projectText("doc-1", "Untitled");
    auto answer = world.save(w, saveBody("Untitled.ixa", sent));
    EXPECT_TRUE(world.namingAsks.empty()) << c.label << ": nothing is asked before a file is chosen";
    world.f.panels.choose(world.dir / "Chosen.ixa");
    world.f.queue.runUntilIdle();
    expectResolved(*answer, true);
    EXPECT_EQ(world.namingAsks, std::vector<std::string>{"Chosen.ixa"}) << c.label;
    // Only a page whose text was renamed is told to take the name, once written.
    EXPECT_EQ(world.fileNames, c.taken ? std::vector<std::string>{"Chosen.ixa"} : std::vector<std::string>{})
        << c.label;
    const std::string written = c.taken ? *c.answer : sent;
    EXPECT_EQ(readFile(world.dir / "Chosen.ixa"), written) << c.label;
    // The fingerprint must be that of the text really written. Taken from `sent`, it would differ
    // from the file after a rename, and the next save would report a change from outside.
    EXPECT_EQ(w.session().fingerprint, ProjectFileSafety::fingerprint(written)) << c.label;
  }
}

TEST(SaveFlowTest, exportsAndSavesToTheBoundFileOfferNoName) {
  SaveWorld world;
  // Set so that a wrongly asked page would show: the files would then hold "Renamed" in place of
  // the text that was sent.
  world.renameTo = projectText("doc-1", "Renamed");
  auto file = world.dir / "Board.ixa";
  writeFile(file, projectText("doc-1"));
  auto& w = world.ready(file);
  expectResolved(*world.save(w, saveBody("Board.ixa", projectText("doc-1", "Edited"))), true);
  EXPECT_EQ(readFile(file), projectText("doc-1", "Edited"));
  auto exported = world.save(w, saveBody("Board.png", "bytes"));
  world.f.panels.choose(world.dir / "Shot.png");
  world.f.queue.runUntilIdle();
  expectResolved(*exported, true);
  EXPECT_TRUE(world.fileNames.empty());
  EXPECT_TRUE(world.namingAsks.empty());
}

// A failed first save must leave the document's name alone: the page is
// asked for the named text, but told to take the name only after a write
// that succeeded.
TEST(SaveFlowTest, aFailedSaveLeavesThePageItsNameAndASuccessfulOneGivesItTheFiles) {
  SaveWorld world;
  world.renameTo = projectText("doc-1", "new");
  auto& w = world.ready();
  auto failed = world.save(w, saveBody("Untitled.ixa", projectText("doc-1", "Untitled")));
  // The folder "gone" is never created, so the write fails with ENOENT after the page has already
  // answered with the renamed text.
  world.f.panels.choose(world.dir / "gone" / "new.ixa");
  world.f.queue.runUntilIdle();
  expectRejected(*failed, rejection(Error::posix(ENOENT)));
  EXPECT_EQ(world.namingAsks, std::vector<std::string>{"new.ixa"});
  EXPECT_TRUE(world.fileNames.empty()) << "the page was told to take the name of a file that was not written";
  // The window stays unbound, which is why the second attempt below opens a panel again.
  EXPECT_FALSE(w.session().file);
  ASSERT_EQ(world.outcomes.size(), 1u);
  EXPECT_EQ(json::boolMember(world.outcomes[0].as_object(), "saved"), false);

  auto saved = world.save(w, saveBody("Untitled.ixa", projectText("doc-1", "Untitled")));
  world.f.panels.choose(world.dir / "new.ixa");
  world.f.queue.runUntilIdle();
  expectResolved(*saved, true);
  // One entry after two attempts: the name was handed over only with the write that succeeded.
  EXPECT_EQ(world.fileNames, std::vector<std::string>{"new.ixa"});
  EXPECT_EQ(readFile(world.dir / "new.ixa"), projectText("doc-1", "new"));
}

// The page hears the name of the file an export wrote, which may not be the
// name it proposed, before the export's reply; a failed one why it failed,
// naming the chosen file. (A cancelled one tells it nothing: above.)
TEST(SaveFlowTest, anExportTellsThePageTheFileItWroteOrWhyItFailed) {
  SaveWorld world;
  auto& w = world.ready();
  auto written = world.save(w, saveBody("Untitled.png", "bytes"));
  world.f.panels.choose(world.dir / "dialog.png");
  world.f.queue.runUntilIdle();
  expectResolved(*written, true);
  ASSERT_EQ(world.outcomes.size(), 1u);
  // The whole object is compared, so a successful save must carry no notice.
  EXPECT_EQ(world.outcomes[0], json::Value(json::Object{{"name", "dialog.png"}, {"saved", true}}));
  EXPECT_TRUE(world.outcomeBeforeReply[0]);

  auto failed = world.save(w, saveBody("Untitled.png", "bytes"));
  world.f.panels.choose(world.dir / "gone" / "dialog.png");
  world.f.queue.runUntilIdle();
  expectRejected(*failed, rejection(Error::posix(ENOENT)));
  ASSERT_EQ(world.outcomes.size(), 2u);
  // The name is the chosen file's, without its folder. The last argument of `failureNotice` is
  // false for an export, which picks the word "exported" over "saved".
  EXPECT_EQ(world.outcomes[1],
            json::Value(json::Object{{"name", "dialog.png"},
                                     {"saved", false},
                                     {"notice", SaveFlow::failureNotice("dialog.png", Error::posix(ENOENT), false)}}));
  EXPECT_TRUE(world.outcomeBeforeReply[1]);
}

TEST(SaveFlowTest, failureNoticesSayWhatFailedWithTheFileAndWhatToDo) {
  struct Case {
    Error error;
    // Chooses between "was not saved" and "was not exported".
    bool project;
    std::string notice;
  };
  // EACCES and EPERM share one sentence, since the remedy is the same. An error without advice of
  // its own, such as EIO, gets the general one with the system's text at the end, and the save's
  // own errors bring their own sentence.
  const Case cases[] = {
      {Error::posix(EACCES), true,
       "\u201Cnew.ixa\u201D was not saved because that folder does not let you write in it. Choose a folder you can "
       "write to, such as your home folder."},
      {Error::posix(EPERM), false,
       "\u201Cnew.ixa\u201D was not exported because that folder does not let you write in it. Choose a folder you "
       "can write to, such as your home folder."},
      {Error::posix(EROFS), true,
       "\u201Cnew.ixa\u201D was not saved because that disk can only be read. Choose a folder on another disk."},
      {Error::posix(ENOSPC), true,
       "\u201Cnew.ixa\u201D was not saved because the disk is full. Free some space on it, or choose a folder on "
       "another disk."},
      {Error::posix(ENOENT), true,
       "\u201Cnew.ixa\u201D was not saved because its folder no longer exists. Choose a folder that exists."},
      {Error::posix(EIO), true,
       "\u201Cnew.ixa\u201D was not saved. Try again, or choose another folder: Input/output error"},
      {SaveFlow::openElsewhereError(), true,
       "\u201Cnew.ixa\u201D was not saved. This file is already open in another window. Choose a different "
       "filename."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SaveFlow::failureNotice("new.ixa", c.error, c.project), c.notice) << c.error.code;
  }
}

// A page opened from a file is offered the file's name when it reports a
// name that is not the file's: once for each file and name, again once it
// took the name and a text without one comes back (a revert), and afresh
// after the page loads again.
TEST(SaveFlowTest, aWindowOpenedFromAFileOffersThePageTheFilesNameOncePerReportedName) {
  SaveWorld world;
  auto file = world.dir / "Board plan.ixa";
  writeFile(file, projectText("doc-1", "Untitled"));
  // Opening the file adds a second window, hence index 1 below. The offer depends on the window
  // having been opened this way, as the end of the test shows.
  ASSERT_TRUE(world.f.studio->openURL(file));
  auto& w = world.f.window(1);
  world.f.makeReady(w, StudioFixture::state("doc-1", "Untitled"));
  world.f.queue.runUntilIdle();
  // Plays a page reporting its state, then runs the queue so that an offer made in reply has been
  // recorded.
  auto reportOn = [&](DocumentWindow& window, const std::string& id, const std::string& name) {
    world.f.post(window, json::Object{{"type", "state"}, {"state", StudioFixture::state(id, name)}});
    world.f.queue.runUntilIdle();
  };
  auto report = [&](const std::string& name) { reportOn(w, "doc-1", name); };
  // The first offer comes with the first report, because "Untitled" is not "Board plan", the
  // file's name without its extension.
  EXPECT_EQ(world.fileNames, std::vector<std::string>{"Board plan.ixa"});
  report("Untitled");
  EXPECT_EQ(world.fileNames.size(), 1u) << "the same name is not offered again";
  // Reporting the file's own name makes no offer, but it clears what was remembered. That is why
  // "Untitled" is offered the name a second time below.
  report("Board plan");
  report("Untitled");
  EXPECT_EQ(world.fileNames.size(), 2u) << "taken, then lost again";
  // The window makes the offer for any new name that differs from the file's. Whether to take it
  // is left to the page.
  report("Roadmap");
  EXPECT_EQ(world.fileNames.size(), 3u) << "a name of its own is the page's to keep";
  report("Roadmap");
  EXPECT_EQ(world.fileNames.size(), 3u);
  // Going from not ready to ready again is what a reload looks like to the window, and it forgets
  // which names were already answered with an offer.
  w.setReady(false);
  w.setReady(true);
  report("Untitled");
  EXPECT_EQ(world.fileNames.size(), 4u) << "a page loaded again is offered it again";

  // A window bound to a file without opening it offers nothing: its page
  // took the name when the save wrote it.
  auto bound = world.dir / "Bound.ixa";
  writeFile(bound, projectText("doc-0", "Untitled"));
  // The first window is only bound through its session here, as after a save, so a differing name
  // brings no offer and the count stays at 4.
  reportOn(world.ready(bound, 0, "doc-0"), "doc-0", "Untitled");
  EXPECT_EQ(world.fileNames.size(), 4u);
}

}  // namespace
}  // namespace zorla
