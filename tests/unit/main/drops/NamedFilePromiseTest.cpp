// The name of the file a page drag offers: the page's base name, the web
// view's extension.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/drops/NamedFilePromise.h"

namespace zorla {
namespace {

// Plays the web view's side of a promise: it answers with one fixed name, and keeps the types it
// was asked for and the paths it was told to write.
class Source final : public FilePromiseSource {
 public:
  explicit Source(std::string name) : name_(std::move(name)) {}
  std::string fileName(std::string_view type) override {
    types.emplace_back(type);
    return name_;
  }
  void write(const std::filesystem::path& path, WriteCompletion completion) override {
    writes.push_back(path);
    // Completes with success before returning, so a test can look at the outcome without running a
    // queue.
    completion({});
  }
  std::vector<std::string> types;
  std::vector<std::filesystem::path> writes;

 private:
  std::string name_;
};

// The result joins two answers: the stem of the last page name that was accepted and the extension
// of the web view's name. "assets/icons/star.svg" with "a.png" gives "star" plus ".png". If no
// page name was accepted, the web view's name is used whole.
TEST(NamedFilePromiseTest, thePageNamesTheFileAndTheWebViewKeepsTheExtension) {
  struct Case {
    const char* what;
    std::vector<std::string> answers;
    std::string webName;
    std::string fileName;
  };
  // The longest page name still taken. The extension comes on top, so the file name reaches 204
  // bytes; with one byte more the page's name is refused and "a.png" stands.
  const std::string longest(200, 'n');
  const std::vector<Case> cases{
      {"no answer yet", {}, "Unknown.png", "Unknown.png"},
      {"a name with dots", {"Hero Banner.final.png"}, "Unknown.png", "Hero Banner.final.png"},
      {"the web view's extension wins", {"Cover.jpg"}, "image.png", "Cover.png"},
      {"blanks and a line break", {"  Cover Art \n"}, "a.png", "Cover Art.png"},
      {"Unicode blanks", {"\u00a0Cover\u3000"}, "a.png", "Cover.png"},
      {"a path", {"assets/icons/star.svg"}, "a.png", "star.png"},
      {"the web view's name has no extension", {"Cover"}, "picture", "Cover"},
      {"a hidden name", {".x"}, "a.png", "a.png"},
      {"an empty answer", {""}, "a.png", "a.png"},
      {"blanks only", {" \n"}, "a.png", "a.png"},
      {"200 bytes", {longest}, "a.png", longest + ".png"},
      {"201 bytes", {longest + "n"}, "a.png", "a.png"},
      {"a NUL", {std::string("Co\0ver", 6)}, "a.png", "a.png"},
      {"a refused answer keeps an accepted one", {"Cover", ""}, "a.png", "Cover.png"},
      {"a later accepted answer wins", {"Cover", "Back"}, "a.png", "Back.png"},
      {"the root alone", {"/"}, "a.png", "a.png"},
      {"separators alone", {"///"}, "a.png", "a.png"},
      {"separators keep an accepted name", {"Cover", "//"}, "a.png", "Cover.png"},
      {"a folder path with a trailing separator", {"assets/icons/"}, "a.png", "icons.png"},
      {"a name at the root", {"/Cover.svg"}, "a.png", "Cover.png"},
  };
  for (const auto& c : cases) {
    auto source = std::make_shared<Source>(c.webName);
    NamedFilePromise promise(source);
    // Renames are applied in order, and a refused one leaves the earlier name alone: "Cover" then
    // "" still gives "Cover.png".
    for (const auto& a : c.answers) promise.rename(a);
    EXPECT_EQ(promise.fileName("image/png"), c.fileName) << c.what;
    // One call for the name asks the source exactly once, with the type passed through unchanged.
    EXPECT_EQ(source->types, std::vector<std::string>{"image/png"}) << c.what;
  }
}

// A page name is reduced to a plain file name, but the web view's own name is used as it is. The
// path must therefore be refused when that name is empty, is "." or "..", or holds a separator, as
// each would lead to the folder itself or out of it.
TEST(NamedFilePromiseTest, theFileLiesDirectlyInTheDragsFolderOrNowhere) {
  struct Case {
    const char* what;
    std::string answer;
    std::string webName;
    const char* path;  // nullptr: refused
  };
  const std::vector<Case> cases{
      {"a page name", "Cover", "a.png", "/tmp/drag/Cover.png"},
      {"the page names the root", "/", "a.png", "/tmp/drag/a.png"},
      {"the web view's name when the page gives none", "", "Unknown.png", "/tmp/drag/Unknown.png"},
      {"a web view name with a separator", "", "../a.png", nullptr},
      {"a web view name that is the parent", "", "..", nullptr},
      {"a web view name that is the folder", "", ".", nullptr},
      {"an empty web view name", "", "", nullptr},
      {"an absolute web view name", "", "/a.png", nullptr},
  };
  // A trailing slash on the folder must not change the resulting path.
  for (const std::string folder : {"/tmp/drag", "/tmp/drag/"}) {
    for (const auto& c : cases) {
      // A new promise for each case, so a name accepted in one case cannot hide a refusal in the
      // next.
      NamedFilePromise promise(std::make_shared<Source>(c.webName));
      promise.rename(c.answer);
      auto path = promise.pathIn(folder, "image/png");
      if (c.path) {
        ASSERT_TRUE(path.ok()) << c.what;
        EXPECT_EQ(path->string(), c.path) << c.what;
      } else {
        EXPECT_FALSE(path.ok()) << c.what << ": " << (path ? path->string() : "");
      }
    }
  }
}

// The promise passes path and completion straight on. The path stays "Cover.png" although the
// source would name the file "a.png", so writing does not work out the name again.
TEST(NamedFilePromiseTest, writingIsTheWebViewsOwn) {
  auto source = std::make_shared<Source>("a.png");
  NamedFilePromise promise(source);
  bool done = false;
  promise.write("/tmp/x/Cover.png", [&](Result<void> r) { done = r.ok(); });
  EXPECT_TRUE(done);
  EXPECT_EQ(source->writes, std::vector<std::filesystem::path>{"/tmp/x/Cover.png"});
}

// The name is the last part of the URL's path, without query or fragment and with escapes decoded.
// It keeps its own extension, even "star.svg" for a PNG. Without a usable name the result is
// "Unknown" plus an extension chosen by the type: "photo" has no extension, and "a%2Fb.png"
// decodes to a name with a slash.
TEST(NamedFilePromiseTest, theWebViewNamesAnImageByItsUrlOrAsUnknown) {
  struct Case {
    const char* url;
    const char* type;
    const char* name;
  };
  const std::vector<Case> cases{
      {"http://127.0.0.1:51981/img/star.svg?v=2#top", "image/png", "star.svg"},
      {"http://127.0.0.1:51981/img/My%20Star.png", "image/png", "My Star.png"},
      {"blob:http://127.0.0.1:51981/4f1c2a", "image/png", "Unknown.png"},
      {"data:image/png;base64,iVBORw0KGgo=", "image/png", "Unknown.png"},
      {"http://127.0.0.1:51981/photo", "image/jpeg", "Unknown.jpg"},
      {"http://127.0.0.1:51981/a%2Fb.png", "image/png", "Unknown.png"},
      {"", "image/svg+xml", "Unknown.svg"},
  };
  for (const auto& c : cases) EXPECT_EQ(NamedFilePromise::webName(c.url, c.type), c.name) << c.url;
}

}  // namespace
}  // namespace zorla
