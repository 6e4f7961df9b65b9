// Which drops open projects and which go to the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/drops/ProjectDrop.h"

namespace zorla {
namespace {

using Paths = std::vector<std::filesystem::path>;

// The choice is all or nothing among the local files: one picture beside a project empties the
// list, while web addresses are ignored and block nothing. Only the name is judged, without regard
// to case. The test creates none of these paths, and a folder's trailing slash is kept in the
// result.
TEST(ProjectDropTest, projectsAreFileUrisThatAreAllProjectsInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> uris;
    Paths projects;
  };
  const std::vector<Case> cases{
      {"a project and a .fig file, any case", {"file:///d/A.ixa", "file:///d/b.FIG"}, {"/d/A.ixa", "/d/b.FIG"}},
      {"a project beside a picture", {"file:///d/A.ixa", "file:///d/photo.png"}, {}},
      {"a folder named like a project", {"file:///d/x.ixa/"}, {"/d/x.ixa/"}},
      {"a web address", {"https://example.com/A.ixa"}, {}},
      {"a file beside a web address", {"https://example.com/page", "file:///d/A.ixa"}, {"/d/A.ixa"}},
      {"escaped characters", {"file:///d/My%20Plan.Ixa"}, {"/d/My Plan.Ixa"}},
      {"a file on another host", {"file://server/d/A.ixa"}, {}},
      {"a broken escape", {"file:///d/A%2.ixa"}, {}},
      {"no extension", {"file:///d/ixa"}, {}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProjectDrop::projects(c.uris), c.projects) << c.what;
}

// An empty host and "localhost" both mean this machine. A file URI with another host is left out,
// as is a web address, and the rest keep their order.
TEST(ProjectDropTest, localFilesAreTheFileUrisOnly) {
  EXPECT_EQ(ProjectDrop::localFiles({"https://example.com/a.png", "file:///d/a.png", "file://localhost/d/b.ixa",
                                     "file://server/c.png"}),
            (Paths{"/d/a.png", "/d/b.ixa"}));
}

}  // namespace
}  // namespace zorla
