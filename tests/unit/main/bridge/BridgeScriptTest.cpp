#include "main/bridge/BridgeScript.h"

#include <gtest/gtest.h>

#include <string>

#include "main/server/SecureToken.h"
#include "projectmodel/Json.h"
#include "projectmodel/Uuid.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"

namespace zorla {
namespace {

TEST(BridgeScriptTest, substitutesEveryPlaceholder) {
  std::string nonce = Uuid::random();
  std::string token = secureToken();
  std::string script = BridgeScript::forWindow(nonce, token);
  EXPECT_EQ(script.find("__ZORLA_"), std::string::npos);
  EXPECT_NE(script.find("const nonce = '" + nonce + "';"), std::string::npos);
  EXPECT_NE(script.find("const secret = '" + token + "';"), std::string::npos);
  EXPECT_EQ(token.size(), 64u);
  EXPECT_NE(secureToken(), token);
}

// The native side registers the handler the script posts to, both named by the contract.
TEST(BridgeScriptTest, handlerIsTheContracts) {
  auto contract = json::parse(testing::readFile(std::string(ZORLA_SOURCE_DIR) + "/main/bridge/bridge-contract.json"));
  ASSERT_TRUE(contract.ok());
  auto handler = json::stringMember(contract.value().as_object(), "handler");
  ASSERT_TRUE(handler.has_value());
  EXPECT_EQ(*handler, BridgeScript::kHandlerName);
  EXPECT_NE(BridgeScript::source().find("window.webkit.messageHandlers." + std::string(*handler)), std::string_view::npos);
}

// The page-side behaviour of the script, run in Node with a stand-in handler,
// and the bridge contract (main/bridge/bridge-contract.json) it keeps.
TEST(BridgeScriptTest, pageSideBehavesAsTheBridgeContractSays) {
  std::string nonce = Uuid::random();
  std::string token = secureToken();
  testing::TempFolder folder;
  auto file = folder.write("bridge.js", BridgeScript::forWindow(nonce, token));
  auto run = testing::runProgram({"node", std::string(ZORLA_SOURCE_DIR) + "/tests/unit/main/bridge-script-harness.mjs",
                                  file.string(), nonce, token});
  std::string output = run.out + run.err;
  EXPECT_EQ(run.status, 0) << output;
  EXPECT_NE(output.find(" checks, 0 failed"), std::string::npos) << output;
}

}  // namespace
}  // namespace zorla
