/*
 * Checks how the command line is read and how the editor's folder and web origin are recognised.
 * LaunchArguments takes the full argument list, program name included, and derives the self-test
 * flags, the files and the application id from it. EditorLocation is tested through two static
 * functions, one choosing a folder and one judging a URI.
 */
#include "main/studio/LaunchArguments.h"

#include <gtest/gtest.h>

#include "main/server/EditorLocation.h"

namespace zorla {
namespace {

// smoke needs a known flag, spelled exactly. ignoresPersistentState is wider: in these rows any
// argument ending in "-smoke-test" sets it, even the program's own path.
TEST(LaunchArgumentsTest, selfTestFlagsAreWholeExactArguments) {
  struct Case {
    std::vector<std::string> args;
    bool smoke;
    bool ignoresState;
  };
  const Case cases[] = {
      {{"zorla"}, false, false},
      {{"zorla", "--smoke-test"}, true, true},
      {{"zorla", "--lifecycle-smoke-test"}, true, true},
      {{"zorla", "--acceptance-smoke-test", "--clipboard-smoke-test"}, true, true},
      {{"zorla", "--my-smoke-test"}, false, true},
      {{"/opt/run-smoke-test"}, false, true},
      {{"zorla", "--SMOKE-TEST"}, false, false},
      {{"zorla", "--lifecycle-smoke-test-extra"}, false, false},
      {{"zorla", "--smoke-test="}, false, false},
  };
  for (const auto& c : cases) {
    LaunchArguments a(c.args);
    EXPECT_EQ(a.smoke(), c.smoke) << c.args.back();
    EXPECT_EQ(a.ignoresPersistentState(), c.ignoresState) << c.args.back();
  }
}

// The program name is left out although it has no leading dash, and the unknown option "-x" is
// dropped like a known one.
TEST(LaunchArgumentsTest, filesAreTheArgumentsThatAreNotOptions) {
  LaunchArguments a({"zorla", "--smoke-test", "/tmp/a.ixa", "-x", "b.fig"});
  EXPECT_EQ(a.files(), (std::vector<std::string>{"/tmp/a.ixa", "b.fig"}));
}

// The process id keeps parallel self-test runs apart. The "P" before it is needed because a part
// of a D-Bus name may not begin with a digit. An argument that only looks like a self-test flag
// keeps the normal name.
TEST(LaunchArgumentsTest, aSelfTestRunTakesABusNameOfItsOwn) {
  EXPECT_EQ(LaunchArguments({"zorla", "a.ixa"}).applicationId("com.dravenholt.Zorla", 4242), "com.dravenholt.Zorla");
  EXPECT_EQ(LaunchArguments({"zorla", "--my-smoke-test"}).applicationId("com.dravenholt.Zorla", 4242),
            "com.dravenholt.Zorla");
  EXPECT_EQ(LaunchArguments({"zorla", "--smoke-test"}).applicationId("com.dravenholt.Zorla", 4242),
            "com.dravenholt.Zorla.SelfTest.P4242");
}

// The override is returned even though its folder does not exist, and an empty one counts as none.
// The installed copy is looked for beside the program's folder, so "bin" leads to
// "share/zorla/editor", and it wins only once that folder is there.
TEST(EditorLocationTest, overrideThenInstalledCopyThenSourceTree) {
  auto exeDir = std::filesystem::temp_directory_path() / ("zorla-location-" + std::to_string(::getpid()));
  std::filesystem::create_directories(exeDir / "bin");
  EXPECT_EQ(EditorLocation::resolve("/custom/editor", exeDir / "bin", "/src/editor"), "/custom/editor");
  EXPECT_EQ(EditorLocation::resolve("", exeDir / "bin", "/src/editor"), "/src/editor");
  EXPECT_EQ(EditorLocation::resolve(std::nullopt, exeDir / "bin", "/src/editor"), "/src/editor");
  std::filesystem::create_directories(exeDir / "share" / "zorla" / "editor");
  EXPECT_EQ(EditorLocation::resolve(std::nullopt, exeDir / "bin", "/src/editor"), exeDir / "share" / "zorla" / "editor");
  std::filesystem::remove_all(exeDir);
}

// A plain prefix test would accept "51981.evil.example". The port must be followed by the end, a
// slash or a question mark, and the scheme is compared with its case.
TEST(EditorLocationTest, originIsExactlyTheLoopbackEditor) {
  struct Case {
    const char* uri;
    bool editor;
  };
  const Case cases[] = {
      {"http://127.0.0.1:51981/index.html", true},
      {"http://127.0.0.1:51981", true},
      {"http://127.0.0.1:51981?x=1", true},
      {"http://127.0.0.1:51982/index.html", false},
      {"http://127.0.0.1/index.html", false},
      {"http://localhost:51981/index.html", false},
      {"https://127.0.0.1:51981/index.html", false},
      {"HTTP://127.0.0.1:51981/index.html", false},
      {"http://user@127.0.0.1:51981/index.html", false},
      {"http://127.0.0.1:51981.evil.example/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(EditorLocation::isEditorOrigin(c.uri), c.editor) << c.uri;
}

}  // namespace
}  // namespace zorla
