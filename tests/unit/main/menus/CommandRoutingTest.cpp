// Commands from menus and keys through Studio and the window to the page.
#include <gtest/gtest.h>

#include "main/bridge/Bootstrap.h"
#include "main/bridge/PageError.h"
#include "main/menus/ClipboardGrant.h"
#include "main/window/BridgeDispatcher.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Uuid.h"
#include "tests/support/ClipboardPayloads.h"
#include "tests/unit/main/MenuFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using namespace MenuModifier;
using testing::MenuFixture;

// The double negation turns the found element or null into a plain boolean. answerProbe compares
// call bodies with this text, so it must equal the script the window runs, character for
// character.
constexpr std::string_view kProbe = "!!document.activeElement?.closest('input,textarea,[contenteditable=true]')";

// Holds one ready document window whose web port records each script instead of running it, so a
// test plays the page by answering probes itself.
class Routing {
 public:
  Routing() {
    f.launch();
    auto state = MenuFixture::state("doc-1");
    // Redo is off here, yet a redo sent straight to the studio's command method still reaches a
    // text field in a test below. This state holds back menu items, not direct commands.
    state["menu"] = json::Object{{"undo", true},       {"redo", false},
                                 {"selection", true}, {"editing", false},
                                 {"checked", json::Array{}}};
    f.makeReady(f.window(), state);
    f.windowPort().becomeKey();
    f.queue.runUntilIdle();
    // Cleared last, so that scripts run while the window was getting ready do not show up in
    // scripts().
    web().calls().clear();
  }

  FakeWebPort& web() { return f.web(); }
  DocumentWindow& window() { return f.window(); }

  // The scripts run in the page since the last look, oldest first.
  std::vector<std::string> scripts() {
    // Shows what is still in the port's list. answerProbe erases the probe it answers, so after an
    // answer the list holds just what is left or what the answer caused.
    std::vector<std::string> out;
    for (const auto& call : web().calls()) out.push_back(call.body);
    return out;
  }
  // Answers the oldest pending probe as the page would.
  void answerProbe(PageResult result) {
    auto& calls = web().calls();
    // Searching from the front gives the oldest probe, which matters when two commands wait at
    // once.
    auto probe = std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.body == kProbe && c.done; });
    // A failed assertion returns from this helper only; the calling test carries on.
    ASSERT_NE(probe, calls.end());
    // The callback is moved out and its entry erased before it runs, because running it may add
    // calls to the same list and make the iterator and the entry invalid.
    auto done = std::move(probe->done);
    calls.erase(probe);
    done(std::move(result));
    f.queue.runUntilIdle();
  }
  // The boolean is wrapped twice because a page result can hold a value, no value or an error, and
  // the probe test below uses all three.
  void answerProbe(bool focused) { answerProbe(PageResult(std::optional<json::Value>(json::Value(focused)))); }

  // Posts a clipboard message as the page would, with the window's own nonce, so a refusal in
  // these tests turns on the token alone.
  std::shared_ptr<PageAnswer> clipboard(std::string_view type, std::string_view token) {
    json::Object body{{"type", type}, {"nonce", window().clipboardNonce()}, {"token", token}};
    // Only a write carries data; a read sends just its type, nonce and token.
    if (type == ClipboardGrant::kWrite) body["representations"] = testing::layerCopy();
    return f.post(std::move(body));
  }

  MenuFixture f{"[]"};
};

// With token T, "copy" gives window.__studioCommand("copy","T"); without one the second argument
// is a bare null. Nothing is escaped, so ids and tokens must not contain quotes.
std::string pageCall(std::string_view id, const std::optional<std::string>& token) {
  return "window.__studioCommand(\"" + std::string(id) + "\"," + (token ? "\"" + *token + "\"" : "null") + ")";
}

TEST(CommandRoutingTest, copyWithoutTextFocusReachesThePageWithAGrant) {
  Routing r;
  r.f.studio->command("copy");
  // The command by itself runs just the probe. The page hears of the copy, and the grant is made,
  // only after the answer says that no text field has focus.
  ASSERT_EQ(r.scripts(), std::vector<std::string>{std::string(kProbe)});
  r.answerProbe(false);
  auto& grant = r.window().clipboardGrant();
  ASSERT_TRUE(grant);
  EXPECT_TRUE(Uuid::isValid(grant->token));
  EXPECT_EQ(grant->kind, ClipboardGrant::kWrite);
  EXPECT_EQ(r.scripts(), std::vector<std::string>{pageCall("copy", grant->token)});
  EXPECT_TRUE(r.web().editingCommands().empty());

  // The page's write with that token passes once within two seconds.
  std::string token = grant->token;
  r.f.queue.advance(1900ms);
  auto written = r.clipboard(ClipboardGrant::kWrite, token);
  ASSERT_TRUE(written->value) << written->error;
  EXPECT_EQ(r.f.generalBoard.changeCount(), 1);
  // The clock has not moved since the first write, so this refusal comes from the token being
  // spent and not from its age.
  auto again = r.clipboard(ClipboardGrant::kWrite, token);
  EXPECT_EQ(again->error, BridgeDispatcher::kNeedsFreshCommand);
}

// A dialog the page opens for a menu chosen with the mouse must get the
// keys, which the menu bar held.
TEST(CommandRoutingTest, aPageCommandGivesThePageTheKeyboardFirst) {
  Routing r;
  r.f.studio->command("about");
  EXPECT_EQ(r.f.windowPort().contentFocused(), 0) << "not before the page is asked";
  r.answerProbe(false);
  EXPECT_EQ(r.f.windowPort().contentFocused(), 1);
  EXPECT_EQ(r.scripts(), std::vector<std::string>{pageCall("about", std::nullopt)});
}

TEST(CommandRoutingTest, aGrantExpiresAfterTwoSeconds) {
  struct Case {
    std::chrono::milliseconds wait;
    bool passes;
  };
  // The limit is inclusive: a token used at exactly 2000 ms passes and one used at 2001 ms fails.
  // Each case builds its own window, so no grant carries over.
  for (const auto& c : {Case{2000ms, true}, Case{2001ms, false}, Case{2500ms, false}}) {
    Routing r;
    r.f.studio->command("paste");
    r.answerProbe(false);
    ASSERT_TRUE(r.window().clipboardGrant());
    EXPECT_EQ(r.window().clipboardGrant()->kind, ClipboardGrant::kRead);
    // Copied out because the grant belongs to the window, which may drop it once time passes or
    // the token is used.
    std::string token = r.window().clipboardGrant()->token;
    r.f.queue.advance(c.wait);
    auto read = r.clipboard(ClipboardGrant::kRead, token);
    r.f.queue.runUntilIdle();
    EXPECT_EQ(read->value.has_value(), c.passes) << c.wait.count() << " " << read->error;
    if (!c.passes) {
      EXPECT_EQ(read->error, BridgeDispatcher::kNeedsFreshCommand);
    }
  }
}

TEST(CommandRoutingTest, withTextFocusEditingCommandsStayInTheField) {
  struct Case {
    const char* id;
    const char* webCommand;
  };
  // "paste-over" shares "Paste" with the ordinary paste, since a text field gets the same editing
  // command for both.
  const Case cases[] = {{"copy", "Copy"},   {"cut", "Cut"},   {"paste", "Paste"},          {"paste-over", "Paste"},
                        {"undo", "Undo"},   {"redo", "Redo"}, {"select-all", "SelectAll"}};
  for (const auto& c : cases) {
    Routing r;
    // The window may already have been presented during setup, so the check below counts from here
    // and expects exactly one more.
    int presented = r.f.windowPort().presented();
    r.f.studio->command(c.id);
    r.answerProbe(true);
    EXPECT_EQ(r.web().editingCommands(), std::vector<std::string>{c.webCommand}) << c.id;
    EXPECT_EQ(r.f.windowPort().presented(), presented + 1) << c.id;
    // Answering removed the probe, so an empty list means the page's own command handler was never
    // called. The field needs no grant either, as the editing command goes through the web port.
    EXPECT_TRUE(r.scripts().empty()) << c.id;
    EXPECT_FALSE(r.window().clipboardGrant()) << c.id;
  }
}

TEST(CommandRoutingTest, probeAnswersOtherThanTrueMeanNoTextFocus) {
  // Only the JSON boolean true counts as text focus. The number 1, the string "true", a missing
  // value and a script error take the same path as false, so a failed probe still delivers the
  // command to the page.
  const PageResult answers[] = {
      PageResult(std::optional<json::Value>(json::Value(false))),
      PageResult(std::optional<json::Value>(json::Value(1))),
      PageResult(std::optional<json::Value>(json::Value("true"))),
      PageResult(std::optional<json::Value>()),
      PageResult(pageScriptError("SyntaxError")),
  };
  for (const auto& answer : answers) {
    Routing r;
    r.f.studio->command("undo");
    r.answerProbe(answer);
    EXPECT_EQ(r.scripts(), std::vector<std::string>{pageCall("undo", std::nullopt)});
    EXPECT_TRUE(r.web().editingCommands().empty());
  }
}

TEST(CommandRoutingTest, copyAsPngInATextFieldDoesNothingAtAll) {
  Routing r;
  // A grant is planted by hand so that the check after the command can show it vanish before the
  // probe is even answered.
  r.window().clipboardGrant() = ClipboardGrant{Uuid::random(), std::string(ClipboardGrant::kWrite), 5s};
  r.f.studio->command("copy-as-png");
  // Any earlier grant is gone as soon as a clipboard command starts.
  EXPECT_FALSE(r.window().clipboardGrant());
  r.answerProbe(true);
  // This command has no editing counterpart for a text field, and with text focus it is not passed
  // to the page instead.
  EXPECT_TRUE(r.scripts().empty());
  EXPECT_TRUE(r.web().editingCommands().empty());
  EXPECT_FALSE(r.window().clipboardGrant());
}

TEST(CommandRoutingTest, clipboardCommandsAreLastWins) {
  Routing r;
  r.f.studio->command("paste");
  r.f.studio->command("copy");
  // Two probes wait here, and this answers the older one, the paste's. The copy has replaced the
  // paste by then, so the answer has no effect and the copy's probe is all that remains.
  r.answerProbe(false);
  EXPECT_TRUE(r.scripts().size() == 1 && r.scripts()[0] == std::string(kProbe)) << "the paste reached the page";
  r.answerProbe(false);
  ASSERT_TRUE(r.window().clipboardGrant());
  EXPECT_EQ(r.window().clipboardGrant()->kind, ClipboardGrant::kWrite);
  EXPECT_EQ(r.scripts(), std::vector<std::string>{pageCall("copy", r.window().clipboardGrant()->token)});

  // A page authorisation while a menu copy waits for its probe wins too.
  Routing page;
  // The cut is still waiting for its probe when the page's authorisation arrives. The late answer
  // must neither send the cut to the page nor replace the page's token.
  page.f.studio->command("cut");
  auto authorized = page.f.post(json::Object{{"type", "clipboardAuthorize"},
                                             {"nonce", page.window().clipboardNonce()},
                                             {"token", Uuid::random()},
                                             {"kind", ClipboardGrant::kWrite}});
  ASSERT_TRUE(authorized->value) << authorized->error;
  std::string pageToken = page.window().clipboardGrant()->token;
  page.answerProbe(false);
  EXPECT_TRUE(page.scripts().empty());
  EXPECT_EQ(page.window().clipboardGrant()->token, pageToken);
}

TEST(CommandRoutingTest, windowsThatAreNotReadyOrGoneDropCommands) {
  Routing r;
  // During a navigation the page is not ready, and the command is dropped before even the probe
  // runs.
  r.web().startNavigation();
  r.f.studio->command("undo");
  EXPECT_TRUE(r.scripts().empty());

  // The probe answers after the window closed: nothing more happens.
  Routing closing;
  // The pointer is copied because closing takes the window out of documents(), and the test still
  // looks at its grant afterwards.
  auto window = closing.f.studio->documents().front();
  auto& web = closing.web();
  closing.f.studio->command("copy");
  window->window().close();
  closing.f.queue.runUntilIdle();
  ASSERT_EQ(web.calls().size(), 1u);
  // The callback is taken out before the list is cleared, since clearing would destroy it, and
  // then called late to stand for a page that answers after the close.
  auto probe = std::move(web.calls().front().done);
  web.calls().clear();
  probe(PageResult(std::optional<json::Value>(json::Value(false))));
  closing.f.queue.runUntilIdle();
  EXPECT_TRUE(web.calls().empty());
  EXPECT_FALSE(window->clipboardGrant());
}

TEST(CommandRoutingTest, studioRoutesWindowKindsOpenAndReopenClosed) {
  Routing r;
  r.f.studio->command("new-slides");
  ASSERT_EQ(r.f.studio->documents().size(), 2u);
  EXPECT_EQ(r.f.window(1).bootstrap(), Bootstrap::newDocument("new-slides"));
  EXPECT_TRUE(r.f.window(1).session().file == std::nullopt && r.f.window(1).session().dirty);

  // Copied before the close, so that the reopened window can be matched to the same session.
  std::string closedId = r.f.window(1).session().sessionId;
  r.f.windowPort(1).close();
  r.f.queue.runUntilIdle();
  ASSERT_EQ(r.f.studio->documents().size(), 1u);
  r.f.studio->command("reopen-closed");
  ASSERT_EQ(r.f.studio->documents().size(), 2u);
  EXPECT_EQ(r.f.window(1).session().sessionId, closedId);
  // The session is the same but the start is not: a reopened window begins with its recovered
  // content and not as a new document.
  EXPECT_EQ(Bootstrap::kind(r.f.window(1).bootstrap()), "recovery");
  // The one closed window has been used up, so a second request leaves the count at two.
  r.f.studio->command("reopen-closed");
  EXPECT_EQ(r.f.studio->documents().size(), 2u);
}

TEST(CommandRoutingTest, pageCommandsNeedAWindow) {
  // Without launch() there is no document window. Page commands are then dropped; they neither
  // open a window nor show a sheet.
  MenuFixture f("[]");
  f.studio->menus().makeMenus();
  for (const char* id : {"about", "preferences", "theme", "undo", "copy"}) f.studio->command(id);
  EXPECT_TRUE(f.studio->documents().empty());
  EXPECT_TRUE(f.sheets.shown.empty());
}

TEST(CommandRoutingTest, menuItemsAndKeysRouteTheirCommandIds) {
  Routing r;
  r.f.studio->menus().makeMenus();
  // "about" from the application menu reaches the page like any page command.
  auto about = r.f.item("Zorla", "about");
  ASSERT_TRUE(about->menu()->chooseItem(*about));
  r.answerProbe(false);
  EXPECT_EQ(r.scripts(), std::vector<std::string>{pageCall("about", std::nullopt)});
  r.web().calls().clear();

  // An item whose represented object is no text sends nothing.
  MenuItem odd("Odd", "menuAction:", "");
  odd.representedObject = std::filesystem::path("/x");
  r.f.studio->menus().menuAction(odd);
  // This item has no represented object at all, so no file is opened and the document count below
  // stays at one.
  r.f.studio->menus().openRecent(MenuItem("No file", "openRecent:", ""));
  EXPECT_TRUE(r.scripts().empty());
  EXPECT_EQ(r.f.studio->documents().size(), 1u);
}

TEST(CommandRoutingTest, aDisabledItemsShortcutNeverReachesThePage) {
  MenuFixture f(R"([["undo","Undo","Edit","⌘Z"],["redo","Redo","Edit","⌘⇧Z"]])");
  f.launch();
  auto state = MenuFixture::state("doc-1");
  state["menu"] = json::Object{{"undo", false}, {"redo", true}, {"selection", false}, {"editing", false},
                               {"checked", json::Array{}}};
  f.makeReady(f.window(), state);
  f.queue.runUntilIdle();
  f.web().calls().clear();
  // True means the shortcut was taken, not that it ran: undo is off, so not even a probe goes out.
  // With Shift added the key finds redo, which is on, and exactly one probe follows.
  EXPECT_TRUE(f.studio->menus().mainMenu()->performKeyEquivalent("z", kCommand));
  EXPECT_TRUE(f.web().calls().empty());
  EXPECT_TRUE(f.studio->menus().mainMenu()->performKeyEquivalent("z", kCommand | kShift));
  ASSERT_EQ(f.web().calls().size(), 1u);
  EXPECT_EQ(f.web().calls()[0].body, kProbe);
}

}  // namespace
}  // namespace zorla
