/*
 * Posts messages to a window as its page would and checks the answers. A message passes in stages:
 * the envelope's token and the page's address, then the type, then the checks of that type.
 * Clipboard access adds a gate (ready, key window, matching document and nonce) and a grant, which
 * an authorize message creates and one matching read or write uses up within two seconds. The
 * bootstrap answer follows the window's state, so those tests depend on the order of launch,
 * state, ready and navigation.
 */
#include "main/window/BridgeDispatcher.h"

#include <gtest/gtest.h>

#include "main/bridge/Bootstrap.h"
#include "main/clipboard/NodePasteboard.h"
#include "tests/support/ClipboardPayloads.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using testing::StudioFixture;
using namespace std::chrono_literals;

// A well-formed UUID in lower case. The case matters, since a grant matches its token as exact
// text.
constexpr const char* kToken = "0f8fad5b-d9cb-469f-a165-70867728950e";

// A launched studio whose first window is ready, key and showing "doc-1".
class ReadyWindow : public ::testing::Test {
 protected:
  // The window and its port exist only after the launch. Being key and being ready are both
  // conditions of the clipboard gate, so tests can break one at a time from here.
  void SetUp() override {
    f.launch();
    f.windowPort().becomeKey();
    f.makeReady(f.window(), StudioFixture::state("doc-1"));
  }
  DocumentWindow& w() { return f.window(); }
  // Fills in the window's current nonce, so a message built here fails only for what the test
  // changes. Members of extra are written last and replace one of the same name.
  json::Object clipboard(const char* type, json::Object extra = {}) {
    json::Object body{{"type", type}, {"nonce", w().clipboardNonce()}};
    for (auto& m : extra) body[m.key()] = m.value();
    return body;
  }
  // The defaults make the grant for one write with kToken. The answer is returned so that a test
  // can check it or ignore it.
  std::shared_ptr<PageAnswer> authorize(std::string token = kToken, std::string kind = "clipboardWrite") {
    return f.post(clipboard("clipboardAuthorize", {{"token", token}, {"kind", kind}}));
  }

  StudioFixture f;
};

TEST_F(ReadyWindow, sendersOtherThanThisWindowsMainFrameAreRefused) {
  struct Case {
    const char* name;
    json::Value envelope;
    std::string uri;
  };
  std::string token = w().bridgeToken();
  json::Object body{{"type", "openDocumentIds"}};
  const std::string editor = "http://127.0.0.1:51981/index.html";
  // Token and address must both be right. The first rows spoil the envelope while the page is at
  // the editor's address; the last three send a good envelope from another port, another host name
  // and another site. The answer is the same in each case, so it does not reveal which check
  // failed.
  const Case cases[] = {
      {"no token (a frame without the injected script)", body, editor},
      {"wrong token", json::Object{{"token", std::string(64, '0')}, {"body", body}}, editor},
      {"token of another length", json::Object{{"token", token + "0"}, {"body", body}}, editor},
      {"token not a text", json::Object{{"token", 1}, {"body", body}}, editor},
      {"not an object", json::Array{token, body}, editor},
      {"body missing", json::Object{{"token", token}}, editor},
      {"body not an object", json::Object{{"token", token}, {"body", "openDocumentIds"}}, editor},
      {"type missing", json::Object{{"token", token}, {"body", json::Object{{"kind", "x"}}}}, editor},
      {"type not a text", json::Object{{"token", token}, {"body", json::Object{{"type", 3}}}}, editor},
      {"page navigated to another port", json::Object{{"token", token}, {"body", body}}, "http://127.0.0.1:8080/"},
      {"page on localhost", json::Object{{"token", token}, {"body", body}}, "http://localhost:51981/index.html"},
      {"page elsewhere", json::Object{{"token", token}, {"body", body}}, "https://example.com/"},
  };
  for (const auto& c : cases) {
    f.web().setUri(c.uri);
    auto answer = f.web().postEnvelope(c.envelope);
    EXPECT_TRUE(answer->rejected()) << c.name;
    EXPECT_EQ(answer->error, "Invalid request") << c.name;
  }
  f.web().setUri(editor);
  // The same body with the right token and address gets through, which shows that the refusals
  // above come from the sender checks and not from the message.
  EXPECT_FALSE(f.web().postEnvelope(json::Object{{"token", token}, {"body", body}})->rejected());
  // Another window's token does not speak for this window.
  f.studio->command("new");
  // The token is real but belongs to the second window, while the message goes through the first
  // one's page.
  EXPECT_EQ(f.web().post(f.window(1).bridgeToken(), body)->error, "Invalid request");
}

// Most of these messages lack what they need and are refused; a refusal counts as an answer too.
// Without one the page would wait forever, and the counter also catches a second answer to the
// same message.
TEST_F(ReadyWindow, everyMessageIsAnsweredExactlyOnce) {
  for (const char* type : {"fonts", "bootstrap", "ready", "state", "new", "open", "openDocumentIds", "openDocument",
                           "save", "clipboardAuthorize", "clipboardRead", "clipboardWrite", "unknown"}) {
    auto answer = f.post(json::Object{{"type", type}});
    // Compared as a string_view because comparing two char pointers would compare addresses.
    if (std::string_view(type) == "open") {
      // Answered once its panel has ended.
      EXPECT_FALSE(answer->answered);
      // Opening waits for the user, so the panel is cancelled and the queue drained before the
      // common check can hold.
      f.panels.cancelNext();
      f.queue.runUntilIdle();
    }
    EXPECT_TRUE(answer->answered) << type;
    EXPECT_EQ(answer->answers, 1) << type;
  }
  // Types match exactly, so "Ready" is unknown although "ready" is served.
  EXPECT_EQ(f.post(json::Object{{"type", "Ready"}})->error, "Unsupported request");
}

TEST_F(ReadyWindow, fontsListSortedFamiliesOrFacesOfOneFamily) {
  f.fonts.familyNames = {"Zapf", "Arial", "alpha", "\u00C9toile", "DejaVu Sans"};
  auto all = f.post(json::Object{{"type", "fonts"}});
  // The order is by bytes, not by language: capitals come before lower case, so "Zapf" precedes
  // "alpha", and the accented name comes last because its UTF-8 bytes are above the ASCII range.
  EXPECT_EQ(all->value, json::Value(json::Array{"Arial", "DejaVu Sans", "Zapf", "alpha", "\u00C9toile"}));

  struct Case {
    const char* name;
    json::Value family;
    bool served;
  };
  // The limit counts bytes and includes 256. An empty name is a valid family, while null is
  // refused and not treated as if the member were absent.
  const Case cases[] = {
      {"256 bytes", json::Value(std::string(256, 'f')), true},
      {"empty", "", true},
      {"257 bytes", json::Value(std::string(257, 'f')), false},
      {"number", 12, false},
      {"null", nullptr, false},
  };
  for (const auto& c : cases) {
    auto answer = f.post(json::Object{{"type", "fonts"}, {"family", c.family}});
    EXPECT_EQ(answer->value.has_value(), c.served) << c.name;
    if (!c.served) {
      EXPECT_EQ(answer->error, "Invalid font family") << c.name;
    }
  }
  // Only the two served names reached the font source; the refused ones were stopped before it.
  EXPECT_EQ(f.fonts.asked.size(), 2u);
}

TEST_F(ReadyWindow, clipboardGateNeedsAReadyKeyWindowShowingItsDocumentAndItsNonce) {
  // A grant is made first so that the loop can also show that refused requests neither spend nor
  // replace it.
  ASSERT_EQ(authorize()->value, json::Value(true));
  const std::string gate = "Clipboard access requires the active initialized editor window.";
  struct Case {
    const char* name;
    // Breaks one condition of the gate; undo repairs it, so each case starts from a window that
    // would pass.
    std::function<void()> arrange;
    std::function<void()> undo;
    json::Value nonce;
  };
  const Case cases[] = {
      {"wrong nonce", [] {}, [] {}, "00000000-0000-4000-8000-000000000000"},
      {"nonce missing", [] {}, [] {}, nullptr},
      {"not key", [&] { f.windowPort().resignKey(); }, [&] { f.windowPort().becomeKey(); }, json::Value(w().clipboardNonce())},
      {"not ready", [&] { f.web().startNavigation(); }, [&] { f.post(json::Object{{"type", "ready"}}); },
       json::Value(w().clipboardNonce())},
      {"session shows another document",
       [&] {
         auto s = w().session();
         s.documentId = "doc-9";
         w().setSession(s);
       },
       [&] {
         auto s = w().session();
         s.documentId = "doc-1";
         w().setSession(s);
       },
       json::Value(w().clipboardNonce())},
  };
  for (const auto& c : cases) {
    c.arrange();
    for (const char* type : {"clipboardAuthorize", "clipboardWrite", "clipboardRead"}) {
      // Carries a valid token other than kToken and a known kind. If an authorize message slipped
      // through the gate, it would replace the grant, and the token check after the loop would
      // notice.
      json::Object body{{"type", type}, {"token", "11111111-2222-4333-8444-555555555555"}, {"kind", "clipboardRead"}};
      // Null in the table stands for leaving the nonce out altogether.
      if (!c.nonce.is_null()) body["nonce"] = c.nonce;
      EXPECT_EQ(f.post(body)->error, gate) << c.name << " " << type;
    }
    c.undo();
    ASSERT_TRUE(w().clipboardGrant()) << c.name << ": a refused request leaves the grant";
    EXPECT_EQ(w().clipboardGrant()->token, kToken);
  }
  EXPECT_EQ(f.generalBoard.changeCount(), 0);
}

TEST_F(ReadyWindow, authorizationNeedsAUuidTokenAndAKnownKind) {
  struct Case {
    const char* name;
    json::Value token;
    json::Value kind;
  };
  const Case cases[] = {
      {"token not a UUID", "token", "clipboardWrite"},
      {"token missing", nullptr, "clipboardWrite"},
      {"kind unknown", kToken, "clipboardCopy"},
      {"kind in other case", kToken, "ClipboardWrite"},
      {"kind missing", kToken, nullptr},
  };
  for (const auto& c : cases) {
    // Null in the table means the member is absent, so missing and wrong values are both covered
    // by one loop.
    json::Object extra;
    if (!c.token.is_null()) extra["token"] = c.token;
    if (!c.kind.is_null()) extra["kind"] = c.kind;
    EXPECT_EQ(f.post(clipboard("clipboardAuthorize", extra))->error, "Invalid clipboard authorization.") << c.name;
  }
  EXPECT_FALSE(w().clipboardGrant());

  // An order token taken before the authorization must be out of date after it, so a menu command
  // still waiting can no longer act on the clipboard.
  std::string before = w().clipboardCommandOrder().token();
  EXPECT_EQ(authorize()->value, json::Value(true));
  EXPECT_FALSE(w().clipboardCommandOrder().isCurrent(before)) << "the page's gesture wins over pending menu commands";
  ASSERT_TRUE(w().clipboardGrant());
  EXPECT_EQ(w().clipboardGrant()->kind, "clipboardWrite");
  // The expiry is counted on the queue's uptime, which the tests move by hand, and not on the wall
  // clock.
  EXPECT_EQ(w().clipboardGrant()->expires, f.queue.uptime() + 2s);
}

TEST_F(ReadyWindow, aGrantAllowsOneMatchingOperationWithinTwoSeconds) {
  authorize();
  // Wrong kind, and the same token in upper case: refused, grant kept.
  auto read = f.post(clipboard("clipboardRead", {{"token", kToken}}));
  EXPECT_EQ(read->error, "Clipboard access needs a fresh explicit command.");
  std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  auto wrongCase = f.post(clipboard("clipboardWrite", {{"token", upper}, {"representations", json::Object{}}}));
  EXPECT_EQ(wrongCase->error, "Clipboard access needs a fresh explicit command.");
  // Mismatches do not use up the grant, so the rightful write below can still succeed.
  ASSERT_TRUE(w().clipboardGrant());

  f.queue.advance(2s);  // the expiry instant itself still counts
  auto write = f.post(clipboard("clipboardWrite", {{"token", kToken}, {"representations", testing::layerCopy("hi")}}));
  EXPECT_EQ(write->value, json::Value(true));
  ASSERT_EQ(f.generalBoard.items().size(), 1u);
  // The plain text is the last entry of the copied item, after its richer representations.
  EXPECT_EQ(f.generalBoard.items()[0].back(), (PasteboardEntry{std::string(NodePasteboard::string), "hi"}));
  EXPECT_FALSE(w().clipboardGrant());
  // The first write spent the grant, so repeating the same message is refused before the board is
  // touched; the change count stays at 1.
  auto again = f.post(clipboard("clipboardWrite", {{"token", kToken}, {"representations", json::Object{}}}));
  EXPECT_EQ(again->error, "Clipboard access needs a fresh explicit command.");
  EXPECT_EQ(f.generalBoard.changeCount(), 1);
  EXPECT_EQ(f.smokeBoard.changeCount(), 0) << "only self-test runs use the private board";
}

TEST_F(ReadyWindow, anExpiredGrantNoLongerMatches) {
  authorize(kToken, "clipboardRead");
  // Half a second past the two-second limit.
  f.queue.advance(2500ms);
  auto read = f.post(clipboard("clipboardRead", {{"token", kToken}}));
  EXPECT_EQ(read->error, "Clipboard access needs a fresh explicit command.");
  EXPECT_TRUE(w().clipboardGrant()) << "expiry alone does not clear it";
}

// The grant is spent before the representations are looked at. A malformed write therefore needs a
// new authorization and cannot simply be sent again.
TEST_F(ReadyWindow, writeWithoutRepresentationsSpendsTheGrant) {
  authorize();
  auto write = f.post(clipboard("clipboardWrite", {{"token", kToken}, {"representations", "text"}}));
  EXPECT_EQ(write->error, "Invalid clipboard representations.");
  EXPECT_FALSE(w().clipboardGrant());
}

TEST_F(ReadyWindow, pasteboardResultsAndFailuresReachThePage) {
  ASSERT_TRUE(f.generalBoard.replace(testing::oneItem(NodePasteboard::string, "hello")));
  authorize(kToken, "clipboardRead");
  // Reading goes through the queue, so the answer is still open when post returns and arrives only
  // once the queue has run.
  auto read = f.post(clipboard("clipboardRead", {{"token", kToken}}));
  EXPECT_FALSE(read->answered) << "the reply waits for the pasteboard";
  f.queue.runUntilIdle();
  EXPECT_EQ(read->value, json::Value(json::Object{{"kind", "text"}, {"data", "hello"}}));

  // A lone 0xFF byte is not valid UTF-8, so the board's content is refused. The page gets the
  // error as the system's usual sentence, with the text and the code 7 inside it.
  ASSERT_TRUE(f.generalBoard.replace(testing::oneItem(NodePasteboard::string, "\xff")));
  authorize(kToken, "clipboardRead");
  auto invalid = f.post(clipboard("clipboardRead", {{"token", kToken}}));
  f.queue.runUntilIdle();
  EXPECT_EQ(invalid->error,
            "The operation couldn\u2019t be completed. (Clipboard content is invalid or exceeds 20 MB. error 7.)");

  authorize(kToken, "clipboardWrite");
  // "a" is no known representation. Unlike the reads above, this failure is answered without
  // running the queue.
  auto refused = f.post(clipboard("clipboardWrite", {{"token", kToken}, {"representations", json::Object{{"a", "b"}}}}));
  EXPECT_EQ(refused->error,
            "The operation couldn\u2019t be completed. (Unsupported clipboard representations. error 4.)");
}

// Builds its own studio because the command line must be there when the studio is made. The
// messages are the same as in an ordinary run; only the board that receives the write differs.
TEST(BridgeDispatcherTest, selfTestRunsUseThePrivatePasteboard) {
  StudioFixture f({"zorla", "--clipboard-smoke-test"});
  f.launch();
  f.windowPort().becomeKey();
  f.makeReady(f.window(), StudioFixture::state("doc-1"));
  f.post(json::Object{{"type", "clipboardAuthorize"}, {"nonce", f.window().clipboardNonce()}, {"token", kToken},
                      {"kind", "clipboardWrite"}});
  auto write = f.post(json::Object{{"type", "clipboardWrite"}, {"nonce", f.window().clipboardNonce()},
                                   {"token", kToken}, {"representations", testing::layerCopy()}});
  EXPECT_EQ(write->value, json::Value(true));
  EXPECT_EQ(f.smokeBoard.changeCount(), 1);
  EXPECT_EQ(f.generalBoard.changeCount(), 0);
}

TEST(BridgeDispatcherTest, bootstrapIsTheConstructionOneUntilReadyThenRecovery) {
  StudioFixture f;
  f.launch();
  auto& w = f.window();
  // Before the page is ready the window hands out the bootstrap it was built with.
  EXPECT_EQ(f.post(json::Object{{"type", "bootstrap"}})->value, json::Value(Bootstrap::restoreActive()));
  // No state has been sent yet, so there is no document to be ready with. The refusal must leave
  // the window neither ready nor bootstrapped, so a later attempt can still succeed.
  auto early = f.post(json::Object{{"type", "ready"}});
  EXPECT_EQ(early->error, "No document has initialized");
  EXPECT_FALSE(w.ready());
  EXPECT_FALSE(w.bootstrapped());

  f.makeReady(w, StudioFixture::state("doc-1", "Board", true));
  EXPECT_TRUE(w.ready());
  EXPECT_EQ(w.bootstrap(), Bootstrap::recovery());
  // A reload drops readiness but keeps the stored state, so the next bootstrap names "doc-1" and
  // its unsaved changes for the page to recover.
  f.web().startNavigation();
  EXPECT_FALSE(w.ready());
  EXPECT_EQ(f.post(json::Object{{"type", "bootstrap"}})->value, json::Value(Bootstrap::recovery("doc-1", true)));
  // A second ready applies the stored state again.
  EXPECT_EQ(f.post(json::Object{{"type", "ready"}})->value, json::Value(true));
  EXPECT_TRUE(w.ready());
}

TEST(BridgeDispatcherTest, bootstrapAfterReadyWithoutDocumentIdIsPlainRecovery) {
  StudioFixture f;
  f.launch();
  auto placeholder = StudioFixture::state("safe");
  // A placeholder state does not give the session a document id, so the window becomes ready
  // without one and recovery has nothing to name.
  placeholder["placeholder"] = true;
  f.makeReady(f.window(), placeholder);
  EXPECT_FALSE(f.window().session().documentId);
  EXPECT_EQ(f.post(json::Object{{"type", "bootstrap"}})->value, json::Value(Bootstrap::recovery()));
}

// The file counts as recently used once its page is ready, and self-test runs must not leave
// traces in that list. Each round gets a fresh studio because the mode is fixed when it is made.
TEST(BridgeDispatcherTest, readyNotesTheWindowsFileOutsideSelfTestRuns) {
  for (bool smoke : {false, true}) {
    StudioFixture f(smoke ? std::vector<std::string>{"zorla", "--smoke-test"} : std::vector<std::string>{"zorla"});
    f.launch();
    auto s = f.window().session();
    s.file = "/p/Board.ixa";
    f.window().setSession(s);
    f.makeReady(f.window(), StudioFixture::state("doc-1"));
    EXPECT_EQ(f.recents.noted.size(), smoke ? 0u : 1u);
  }
  StudioFixture imported;
  imported.launch();
  // An imported window has no session file here, so its source is what gets noted.
  imported.window().setImportedSource(std::filesystem::path("/p/Design.fig"));
  imported.makeReady(imported.window(), StudioFixture::state("doc-1"));
  EXPECT_EQ(imported.recents.noted, std::vector<std::filesystem::path>{"/p/Design.fig"});
}

TEST(BridgeDispatcherTest, invalidStatesAreRefused) {
  StudioFixture f;
  f.launch();
  // An object with only an id is refused like null or a text: a state has to be complete, and a
  // refused one is not stored.
  for (const json::Value& state : {json::Value(nullptr), json::Value("x"), json::Value(json::Object{{"id", "a"}})}) {
    EXPECT_EQ(f.post(json::Object{{"type", "state"}, {"state", state}})->error, "Invalid document state");
  }
  EXPECT_EQ(f.post(json::Object{{"type", "state"}})->error, "Invalid document state");
  EXPECT_FALSE(f.window().state());
}

TEST(BridgeDispatcherTest, newOpensOneOfTheFourWindowKinds) {
  StudioFixture f;
  f.launch();
  EXPECT_EQ(f.post(json::Object{{"type", "new"}, {"command", "new-slides"}})->value, json::Value(true));
  ASSERT_EQ(f.studio->documents().size(), 2u);
  EXPECT_EQ(f.window(1).bootstrap(), Bootstrap::newDocument("new-slides"));
  // Being a known message type does not make "open" a window command, and "New" fails on its
  // capital letter.
  for (const json::Value& command : {json::Value("open"), json::Value("New"), json::Value(1), json::Value(nullptr)}) {
    EXPECT_EQ(f.post(json::Object{{"type", "new"}, {"command", command}})->error, "Invalid window command");
  }
  EXPECT_EQ(f.studio->documents().size(), 2u);
}

TEST(BridgeDispatcherTest, openDocumentIdsListsKnownIdsInCreationOrder) {
  StudioFixture f;
  f.launch();
  f.studio->command("new");
  f.studio->command("new");
  // The first window learns its id from its page's state and the third has it set in the session;
  // both ways count. The second has none and is left out of the list, even though it is the one
  // asking.
  f.post(f.window(0), json::Object{{"type", "state"}, {"state", StudioFixture::state("first")}});
  auto s = f.window(2).session();
  s.documentId = "third";
  f.window(2).setSession(s);
  EXPECT_EQ(f.post(f.window(1), json::Object{{"type", "openDocumentIds"}})->value,
            json::Value(json::Array{"first", "third"}));
}

TEST(BridgeDispatcherTest, openDocumentWithoutRawTextIsAnInvalidProject) {
  StudioFixture f;
  f.launch();
  f.makeReady(f.window(), StudioFixture::state("doc-1"));
  // A number in place of the text is refused like an unreadable project, and no window is opened
  // for it.
  EXPECT_EQ(f.post(json::Object{{"type", "openDocument"}, {"raw", 5}})->error, "Invalid project");
  EXPECT_EQ(f.studio->documents().size(), 1u);
}

}  // namespace
}  // namespace zorla
