/*
 * Checks how PageScript passes named values to a script body that runs in a page. withArguments
 * takes the body and a JSON object, and gives back a body in which the names are bound, or nothing
 * when a name or value can't be used. The last test runs the result in Node to see what the script
 * receives.
 */
#include "main/bridge/PageScript.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/support/RunProgram.h"

namespace zorla {
namespace {

TEST(PageScriptTest, namesMustBeScriptIdentifiers) {
  for (const char* name : {"raw", "previous", "_x", "$value", "a1"}) EXPECT_TRUE(PageScript::isIdentifier(name)) << name;
  // The accented letter is refused although JavaScript itself allows it in identifiers: names are
  // limited to ASCII.
  for (const char* name : {"", "1a", "a-b", "a b", "a);alert(1);(", "\u00e9"}) {
    EXPECT_FALSE(PageScript::isIdentifier(name)) << name;
    EXPECT_FALSE(PageScript::withArguments("return 1;", json::Object{{name, 1}})) << name;
  }
}

TEST(PageScriptTest, withoutArgumentsTheBodyIsUnchanged) {
  EXPECT_EQ(*PageScript::withArguments("return await window.__studioState();", {}),
            "return await window.__studioState();");
}

TEST(PageScriptTest, valuesWithoutJsonFormAreRefused) {
  EXPECT_FALSE(PageScript::withArguments("return v;", json::Object{{"v", std::numeric_limits<double>::quiet_NaN()}}));
  // A lone 0xC3 starts a two-byte UTF-8 sequence that never ends, so the string is not valid text.
  EXPECT_FALSE(PageScript::withArguments("return v;", json::Object{{"v", std::string("\xc3")}}));
  EXPECT_TRUE(PageScript::withArguments("return v;", json::Object{{"v", nullptr}}));
}

// The wrapped body, run as the web view runs it (the body of an async
// function), sees every argument by name with its kind and text intact.
TEST(PageScriptTest, argumentsArriveByNameWithTheirKinds) {
  // U+2028 is a line separator that older JavaScript did not accept raw inside a string literal.
  json::Object arguments{{"raw", "quote \" backslash \\ line \u2028 end </script>"},
                         {"count", 3},
                         {"ratio", 0.5},
                         {"flag", false},
                         {"nothing", nullptr},
                         {"list", json::Array{1, json::Object{{"k", "v"}}}}};
  auto body = PageScript::withArguments(
      "return JSON.stringify([raw, count, ratio, flag, nothing, list, typeof flag, Number.isInteger(count)]);",
      arguments);
  ASSERT_TRUE(body);
  testing::TempFolder folder;
  // The body uses return, so it needs a function around it; its result is the JSON text that Node
  // prints and the test parses.
  auto file = folder.write("call.js", "(async () => {\n" + *body + "\n})().then((v) => process.stdout.write(v));");
  auto run = testing::runProgram({"node", file.string()});
  const std::string& output = run.out;
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  auto parsed = json::parse(output);
  ASSERT_TRUE(parsed) << output;
  EXPECT_EQ(*parsed, (json::Array{arguments.at("raw"), 3, 0.5, false, nullptr, arguments.at("list"), "boolean", true}));
}

}  // namespace
}  // namespace zorla
