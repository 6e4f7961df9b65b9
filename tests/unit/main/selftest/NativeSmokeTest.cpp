// The harness primitives every self-test shares: checks, the failure line,
// the report line, termination, page scripts and their quotation.
#include <gtest/gtest.h>

#include <cstdio>

#include "main/bridge/PageError.h"
#include "main/selftest/SmokeText.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::StudioFixture;

// Checks the primitives on a launched application whose output, errors and exit status are
// captured, so a test can look at a failure after it happened. A script sent by smokeJS or js
// becomes a call on the fake web port, and the test plays the page by passing its done callback a
// value, an absent value or an error. lastCall() takes the newest call, so a script must have been
// sent before it is used.
struct Launched {
  Launched() : f({"zorla", "--smoke-test"}) { f.launch(); }
  Studio& studio() { return *f.studio; }
  SelfTestRun& run() { return *f.run; }
  FakeWebPort::Call& lastCall() { return f.web().calls().back(); }
  StudioFixture f;
};

std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(NativeSmokeTest, trueCheckRecordsItsLabelQuietly) {
  Launched run;
  EXPECT_TRUE(run.run().check(true, "new window starts clean"));
  EXPECT_TRUE(run.run().check(true, "second"));
  // Labels keep the order in which they passed, which the longer runs depend on when they compare
  // their reports.
  EXPECT_EQ(run.run().hooks().smokeChecks, (std::vector<std::string>{"new window starts clean", "second"}));
  EXPECT_EQ(run.f.app.errors, "");
  EXPECT_EQ(run.f.app.output, "");
  EXPECT_FALSE(run.f.app.exitStatus);
}

TEST(NativeSmokeTest, falseCheckEndsTheRunWithItsLabel) {
  Launched run;
  // The condition is also the return value, which lets a caller stop after a failure when the fake
  // application does not really exit.
  EXPECT_FALSE(run.run().check(false, "new window starts clean"));
  EXPECT_EQ(run.f.app.errors, "Native smoke failed: new window starts clean\n");
  EXPECT_EQ(run.f.app.exitStatus, 1);
  // Only passed checks are kept, so the failing label appears in the error line alone.
  EXPECT_TRUE(run.run().hooks().smokeChecks.empty());
}

TEST(NativeSmokeTest, failureLineEndsAtTheFirstNul) {
  EXPECT_EQ(SmokeText::failureLine("plain"), "Native smoke failed: plain\n");
  // The length of 8 carries the NUL and the text behind it into the view; without it the view
  // would end at "cut" and nothing would be tested. The newline is lost together with the rest.
  EXPECT_EQ(SmokeText::failureLine(std::string_view("cut\0here", 8)), "Native smoke failed: cut");
  EXPECT_EQ(SmokeText::failureLine(""), "Native smoke failed: \n");
}

TEST(NativeSmokeDeathTest, failedCheckWritesOneLineAndExitsWithStatusOne) {
  // In this style GoogleTest starts the test program anew for each death statement, so the child
  // runs this test from its beginning instead of continuing from a fork of a possibly threaded
  // process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Launched run;
  // Makes the fake end the process for real, which EXPECT_EXIT needs to observe a status.
  run.f.app.really = true;
  EXPECT_EXIT(run.run().check(false, "new window starts clean"), ::testing::ExitedWithCode(1),
              "^Native smoke failed: new window starts clean\n$");
  // The fputs would add a second line if smokeFail ever returned, and the anchored pattern would
  // then not match. It also shows that the passed check wrote nothing.
  EXPECT_EXIT(
      {
        run.run().check(true, "passed first");
        run.run().smokeFail("Timed out: window count");
        std::fputs("still running\n", stderr);
      },
      ::testing::ExitedWithCode(1), "^Native smoke failed: Timed out: window count\n$");
}

TEST(NativeSmokeTest, reportIsOneJsonLineOnStandardOutput) {
  Launched run;
  // The quotes inside the label prove that the text is escaped and not pasted into the line.
  run.run().smokeReport(json::Object{{"nativeClipboard", true}, {"checks", json::Array{"a \"quoted\" label"}}});
  const auto& out = run.f.app.output;
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '\n');
  // The first newline is also the last character, so none can be hidden inside the JSON.
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "exactly one line";
  auto parsed = json::parse(std::string_view(out).substr(0, out.size() - 1));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (json::Value(json::Object{{"nativeClipboard", true}, {"checks", json::Array{"a \"quoted\" label"}}})));
}

TEST(NativeSmokeTest, terminateWaitsForTheNextTurnThenEndsWithStatusZero) {
  Launched run;
  run.run().smokeTerminate();
  EXPECT_FALSE(run.f.app.exitStatus) << "not inside the call";
  // Advancing by zero runs the work that is due without moving the clock.
  run.f.queue.advance(0ms);
  EXPECT_EQ(run.f.app.exitStatus, 0);
}

TEST(NativeSmokeTest, pageScriptRunsAsAnAsyncBodyWithoutArguments) {
  Launched run;
  std::optional<json::Value> got;
  run.run().smokeJS(run.f.window(), "return 1 + 1;", [&](json::Value v) { got = std::move(v); });
  ASSERT_FALSE(run.f.web().calls().empty());
  EXPECT_EQ(run.lastCall().body, "return 1 + 1;");
  EXPECT_TRUE(run.lastCall().arguments.empty());
  run.lastCall().done(std::optional<json::Value>(json::Value(2)));
  EXPECT_EQ(got, json::Value(2));
}

TEST(NativeSmokeTest, scriptsThatReturnNothingSucceed) {
  Launched run;
  bool smokeCalled = false;
  // Two levels are needed: the outer one tells whether the callback ran, the inner one what it was
  // given.
  std::optional<std::optional<json::Value>> jsGot;
  run.run().smokeJS(run.f.window(), "void 0;", [&](json::Value v) {
    smokeCalled = true;
    // smokeJS turns an absent result into a JSON null, while js passes the absence on.
    EXPECT_TRUE(v.is_null());
  });
  // An empty optional is a success without a value, which is different from an error.
  run.lastCall().done(std::optional<json::Value>());
  run.run().js(run.f.window(), "void 0;", [&](std::optional<json::Value> v) { jsGot = std::move(v); });
  run.lastCall().done(std::optional<json::Value>());
  EXPECT_TRUE(smokeCalled);
  ASSERT_TRUE(jsGot.has_value());
  EXPECT_FALSE(jsGot->has_value()) << "js hands on an absent value";

  // null is absent for js as well; values inside a result keep their nulls.
  jsGot.reset();
  run.run().js(run.f.window(), "return null;", [&](std::optional<json::Value> v) { jsGot = std::move(v); });
  run.lastCall().done(std::optional<json::Value>(json::Value(nullptr)));
  ASSERT_TRUE(jsGot.has_value());
  EXPECT_FALSE(jsGot->has_value()) << "a top-level null is absent";
  jsGot.reset();
  run.run().js(run.f.window(), "return [null];", [&](std::optional<json::Value> v) { jsGot = std::move(v); });
  run.lastCall().done(std::optional<json::Value>(json::Value(json::Array{nullptr})));
  ASSERT_TRUE(jsGot.has_value());
  EXPECT_EQ(*jsGot, std::optional<json::Value>(json::Value(json::Array{nullptr})));
  jsGot.reset();
  run.run().js(run.f.window(), "return false;", [&](std::optional<json::Value> v) { jsGot = std::move(v); });
  run.lastCall().done(std::optional<json::Value>(json::Value(false)));
  ASSERT_TRUE(jsGot.has_value());
  EXPECT_EQ(*jsGot, std::optional<json::Value>(json::Value(false))) << "false is a value, not absent";
  EXPECT_EQ(run.f.app.errors, "");
}

TEST(NativeSmokeTest, failedScriptQuotesItsBeginningByUserPerceivedCharacters) {
  // The statement has 31 characters and 169 more make 200, beyond both quoting limits. All are
  // ASCII, so substr by bytes cuts where a count of characters would.
  const std::string longScript = "throw Error('Fixture refused');" + repeat("x", 169);  // 200 characters
  const std::string shortScript = "throw Error('Fixture refused');";
  struct Case {
    const char* name;
    bool viaJs;
    std::string script;
    Error error;
    std::string line;
  };
  // The first two cases differ only in the helper: smokeJS quotes 160 characters and js 120. The
  // last has no message from the page, so the error's general description, with its text and code,
  // takes that place.
  const Case cases[] = {
      {"smokeJS quotes 160 of 200", false, longScript, pageScriptError("Error: Fixture refused"),
       "Native smoke failed: Error: Fixture refused in " + longScript.substr(0, 160) + "\n"},
      {"js quotes 120 of 200", true, longScript, pageScriptError("Error: Fixture refused"),
       "Native smoke failed: Error: Fixture refused in " + longScript.substr(0, 120) + "\n"},
      {"short script is quoted whole", false, shortScript, pageScriptError("Error: Fixture refused"),
       "Native smoke failed: Error: Fixture refused in " + shortScript + "\n"},
      {"no page message: the error's description", true, shortScript, Error::own("The page is gone.", 3),
       "Native smoke failed: The operation couldn’t be completed. (The page is gone. error 3.) in " + shortScript +
           "\n"},
  };
  for (const auto& c : cases) {
    Launched run;
    bool continued = false;
    if (c.viaJs) {
      run.run().js(run.f.window(), c.script, [&](std::optional<json::Value>) { continued = true; });
    } else {
      run.run().smokeJS(run.f.window(), c.script, [&](json::Value) { continued = true; });
    }
    run.lastCall().done(c.error);
    EXPECT_EQ(run.f.app.errors, c.line) << c.name;
    EXPECT_EQ(run.f.app.exitStatus, 1) << c.name;
    // A failed script must not reach its continuation, or the run would go on with a result it
    // never got.
    EXPECT_FALSE(continued) << c.name;
  }
}

TEST(NativeSmokeTest, graphemePrefixNeverSplitsACharacter) {
  // Two code points and eight bytes that count as one character; a cut by bytes or by code points
  // would leave half a flag.
  const std::string flag = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";  // regional indicators F and R
  const std::string accented = "e\xCC\x81";                      // e + combining acute
  const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // woman ZWJ girl
  struct Case {
    std::string text;
    std::size_t count;
    std::string want;
  };
  // A count beyond the end returns the whole text. Two flags in a row are four regional
  // indicators, which pair up from the start, so a count of 1 gives the first eight bytes. A
  // carriage return and line feed count as one, so 2 of "a\r\nb" is three bytes, and each invalid
  // byte counts as a character of its own.
  const Case cases[] = {
      {"abcdef", 3, "abc"},
      {"ab", 160, "ab"},
      {"", 5, ""},
      {"abc", 0, ""},
      {flag + flag + "x", 1, flag},
      {accented + "x", 1, accented},
      {family + "!", 1, family},
      {"a\r\nb", 2, "a\r\n"},
      {"\xFF\xFEz", 2, "\xFF\xFE"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SmokeText::graphemePrefix(c.text, c.count), c.want) << c.text << " / " << c.count;
  }
}

}  // namespace
}  // namespace zorla
