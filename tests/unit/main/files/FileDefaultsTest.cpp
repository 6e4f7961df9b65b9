/*
 * Checks a small settings store that keeps JSON values by key in one file. Each test works in a
 * temporary folder of its own and often reads back through a second FileDefaults on the same path,
 * since only that shows what reached the disk. Values set on an object are written out, while
 * registered ones live in that object alone and apply when nothing is stored. A file that cannot
 * be used counts as empty and is replaced by the next set.
 */
#include "main/files/FileDefaults.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace zorla {
namespace {

class FileDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so it needs a string it can modify.
    std::string pattern = (std::filesystem::temp_directory_path() / "zorla-defaults-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    // The "zorla" folder is not created here, so a first set has to make it.
    file_ = dir_ / "zorla" / "defaults.json";
  }
  void TearDown() override {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Plants raw text without going through FileDefaults, so a test can start from a file the store
  // would not write itself.
  void write(const std::string& text) {
    std::filesystem::create_directories(file_.parent_path());
    std::ofstream(file_, std::ios::binary) << text;
  }

  std::filesystem::path dir_;
  std::filesystem::path file_;
};

TEST_F(FileDefaultsTest, storedValuesSurviveAndAreWrittenPrivately) {
  {
    FileDefaults d(file_);
    EXPECT_FALSE(d.value("TessaronWindowSessions"));
    ASSERT_TRUE(d.set("TessaronWindowSessions", json::Array{json::Object{{"sessionId", "x"}}}).ok());
    // The second set must keep the first key, as both are read back below.
    ASSERT_TRUE(d.set("Other", 3).ok());
  }
  FileDefaults again(file_);
  EXPECT_EQ(again.value("TessaronWindowSessions"), json::Value(json::Array{json::Object{{"sessionId", "x"}}}));
  EXPECT_EQ(again.value("Other"), json::Value(3));
  struct stat st {};
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file_.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(FileDefaultsTest, registeredValuesAreFallbacksThatAreNeverStored) {
  FileDefaults d(file_);
  d.registerDefault("ApplePersistenceIgnoreState", true);
  EXPECT_EQ(d.value("ApplePersistenceIgnoreState"), json::Value(true));
  ASSERT_TRUE(d.set("Other", 1).ok());
  // Setting "Other" wrote the file, so this reads a real one and shows that the registered value
  // was not saved along with it.
  EXPECT_FALSE(FileDefaults(file_).value("ApplePersistenceIgnoreState"));
  ASSERT_TRUE(d.set("ApplePersistenceIgnoreState", false).ok());
  EXPECT_EQ(d.value("ApplePersistenceIgnoreState"), json::Value(false)) << "a stored value wins";
}

TEST_F(FileDefaultsTest, unusableFilesReadAsNothingStoredAndAreReplaced) {
  // "[1,2]" and "\"text\"" are valid JSON but not objects, so they hold no keys. The last text has
  // a byte that is not valid UTF-8.
  for (const std::string& text : std::vector<std::string>{"", "not json", "[1,2]", "\"text\"", "{\"a\":", std::string("{\"a\":\"\xff\"}")}) {
    write(text);
    FileDefaults d(file_);
    EXPECT_FALSE(d.value("a")) << text;
    ASSERT_TRUE(d.set("a", 1).ok());
    EXPECT_EQ(FileDefaults(file_).value("a"), json::Value(1)) << text;
  }
}

TEST_F(FileDefaultsTest, oversizedOrDeeplyNestedFilesAreIgnored) {
  // The text around the value adds eight bytes, so the file is just over the limit although its
  // JSON is valid.
  write("{\"a\":\"" + std::string(FileDefaults::kMaxFileBytes, 'x') + "\"}");
  EXPECT_FALSE(FileDefaults(file_).value("a"));
  // Small and well formed, so only its 100 nested arrays can make it unusable.
  write("{\"a\":" + std::string(100, '[') + std::string(100, ']') + "}");
  EXPECT_FALSE(FileDefaults(file_).value("a"));
}

// The link's target holds a valid value, so reading through the link would find "a". Setting a
// value replaces the link with a regular file and leaves the target's bytes as they were.
TEST_F(FileDefaultsTest, aLinkAtThePathIsNeitherReadNorWrittenThrough) {
  auto target = dir_ / "elsewhere.json";
  std::ofstream(target) << R"({"a":1})";
  std::filesystem::create_directories(file_.parent_path());
  std::filesystem::create_symlink(target, file_);
  FileDefaults d(file_);
  EXPECT_FALSE(d.value("a"));
  ASSERT_TRUE(d.set("b", 2).ok());
  std::ifstream in(target);
  std::string content((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(content, R"({"a":1})");
  EXPECT_FALSE(std::filesystem::is_symlink(file_));
}

TEST(FileDefaultsLocationTest, followsXdgConfigHomeElseHome) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied now, because the setenv calls below may invalidate the pointers from getenv.
  std::string config = savedConfig ? savedConfig : "";
  std::string home = savedHome ? savedHome : "";
  ::setenv("XDG_CONFIG_HOME", "/cfg", 1);
  EXPECT_EQ(FileDefaults::standardLocation(), "/cfg/zorla/defaults.json");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/u", 1);
  // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and .config under HOME is used.
  EXPECT_EQ(FileDefaults::standardLocation(), "/home/u/.config/zorla/defaults.json");
  if (savedConfig) {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace zorla
