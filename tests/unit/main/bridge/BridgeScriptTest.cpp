#include "main/bridge/BridgeScript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "main/server/SecureToken.h"
#include "projectmodel/Uuid.h"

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

// The page-side behaviour of the script, run in Node with a stand-in handler.
TEST(BridgeScriptTest, pageSideBehavesAsTheBridgeContractSays) {
  std::string nonce = Uuid::random();
  std::string token = secureToken();
  auto file = std::filesystem::temp_directory_path() / ("zorla-bridge-" + std::to_string(::getpid()) + ".js");
  std::ofstream(file) << BridgeScript::forWindow(nonce, token);
  std::string command = "node " + std::string(ZORLA_SOURCE_DIR) + "/tests/unit/main/bridge-script-harness.mjs " +
                        file.string() + " " + nonce + " " + token + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  int status = ::pclose(pipe);
  std::filesystem::remove(file);
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_NE(output.find(" checks, 0 failed"), std::string::npos) << output;
}

}  // namespace
}  // namespace zorla
