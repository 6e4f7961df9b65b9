/*
 * Table tests for the rules that say where a web address may go. decide() takes a URL and a
 * navigation type and answers allow, cancel or saveHelperArchive; opensInBrowser() judges the URLs
 * of new windows by scheme alone; parse() splits an address into the pieces that such rules need.
 * The functions are called straight on the namespace, with no window or web view. Most of the rows
 * are near misses of an accepted address, so loosening a comparison makes one of them fail.
 */
#include "main/window/NavigationPolicy.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

using NavigationPolicy::Decision;
using T = NavigationType;

TEST(NavigationPolicyTest, onlyTheApplicationsOwnLoadsOfTheEditorOriginPass) {
  struct Case {
    const char* url;
    T type;
    Decision decision;
  };
  const Case cases[] = {
      {"http://127.0.0.1:51981/index.html", T::other, Decision::allow},
      {"http://127.0.0.1:51981/", T::other, Decision::allow},
      {"http://127.0.0.1:51981/js/main.js?v=3#top", T::other, Decision::allow},
      // The same page reached by the page's own doing.
      {"http://127.0.0.1:51981/index.html", T::linkClicked, Decision::cancel},
      {"http://127.0.0.1:51981/index.html", T::formSubmitted, Decision::cancel},
      {"http://127.0.0.1:51981/index.html", T::backForward, Decision::cancel},
      {"http://127.0.0.1:51981/index.html", T::reload, Decision::cancel},
      {"http://127.0.0.1:51981/index.html", T::formResubmitted, Decision::cancel},
      // Another host, scheme or port, whatever started it.
      {"http://localhost:51981/index.html", T::other, Decision::cancel},
      {"http://127.0.0.2:51981/index.html", T::other, Decision::cancel},
      {"https://127.0.0.1:51981/index.html", T::other, Decision::cancel},
      {"HTTP://127.0.0.1:51981/index.html", T::other, Decision::cancel},
      {"http://127.0.0.1:51982/index.html", T::other, Decision::cancel},
      {"http://127.0.0.1/index.html", T::other, Decision::cancel},
      {"http://127.0.0.1:/index.html", T::other, Decision::cancel},
      {"http://127.0.0.1:0051981/index.html", T::other, Decision::cancel},
      {"http://127.0.0.1:99999999999/index.html", T::other, Decision::cancel},
      {"http://user@127.0.0.1:51981/index.html", T::other, Decision::cancel},
      {"http://[::1]:51981/index.html", T::other, Decision::cancel},
      {"https://example.com/", T::linkClicked, Decision::cancel},
      {"about:blank", T::other, Decision::cancel},
      {"about:srcdoc", T::other, Decision::cancel},
      {"data:text/html,<p>x</p>", T::other, Decision::cancel},
      {"javascript:alert(1)", T::linkClicked, Decision::cancel},
      {"file:///etc/passwd", T::other, Decision::cancel},
      {"", T::other, Decision::cancel},
      {"127.0.0.1:51981/index.html", T::other, Decision::cancel},
      // The helper archive never loads; it is offered for saving instead.
      {"http://127.0.0.1:51981/tessaron-mcp.zip", T::linkClicked, Decision::saveHelperArchive},
      {"http://127.0.0.1:51981/tessaron-mcp.zip", T::other, Decision::saveHelperArchive},
      {"http://127.0.0.1:51981/tessaron-mcp.zip?x=1", T::linkClicked, Decision::saveHelperArchive},
      {"http://127.0.0.1:51981/tessaron%2Dmcp.zip", T::linkClicked, Decision::saveHelperArchive},
      {"http://127.0.0.1:51981/sub/tessaron-mcp.zip", T::linkClicked, Decision::cancel},
      {"http://127.0.0.1:51981/tessaron-mcp.zip/", T::linkClicked, Decision::cancel},
      {"http://localhost:51981/tessaron-mcp.zip", T::linkClicked, Decision::cancel},
      {"https://example.com/tessaron-mcp.zip", T::linkClicked, Decision::cancel},
  };
  for (const auto& c : cases) {
    // The same URL appears with several types, so the message prints both to identify the failing
    // row.
    EXPECT_EQ(NavigationPolicy::decide(c.url, c.type), c.decision) << c.url << " type " << static_cast<int>(c.type);
  }
}

TEST(NavigationPolicyTest, addressesSplitIntoTheirPieces) {
  // Every piece is present once. The port comes back as a number, %20 in the path is decoded to a
  // space, and the query and fragment stay out of the path.
  auto a = NavigationPolicy::parse("http://u:p@127.0.0.1:8080/a%20b/c?q#f");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->scheme, "http");
  EXPECT_TRUE(a->hasUserInfo);
  EXPECT_EQ(a->host, "127.0.0.1");
  EXPECT_EQ(a->port, 8080);
  EXPECT_EQ(a->path, "/a b/c");

  auto broken = NavigationPolicy::parse("http://h/%zz");
  ASSERT_TRUE(broken);
  EXPECT_EQ(broken->path, "/%zz") << "broken escapes stay as written";

  // Only one hex digit follows the percent sign before the text ends, so a decoder must check the
  // remaining length before it reads two.
  auto truncated = NavigationPolicy::parse("http://h/%2");
  ASSERT_TRUE(truncated);
  EXPECT_EQ(truncated->path, "/%2");

  // The colons inside the brackets belong to the host; the port starts after the closing bracket,
  // and the brackets stay in the host text.
  auto v6 = NavigationPolicy::parse("http://[::1]:51981/");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->host, "[::1]");
  EXPECT_EQ(v6->port, 51981);

  // In turn: no scheme separator, nothing before the colon, an unclosed bracket, letters in the
  // port, and a port one above the 16-bit maximum of 65535.
  EXPECT_FALSE(NavigationPolicy::parse("no scheme here"));
  EXPECT_FALSE(NavigationPolicy::parse(":51981"));
  EXPECT_FALSE(NavigationPolicy::parse("http://[::1"));
  EXPECT_FALSE(NavigationPolicy::parse("http://h:12ab/"));
  EXPECT_FALSE(NavigationPolicy::parse("http://h:65536/"));
  EXPECT_EQ(NavigationPolicy::parse("http://h:65535/")->port, 65535);
}

// The scheme is compared whole and without regard to case: HTTPS passes, https-like does not. The
// editor's own address also goes to the browser here, although decide() can allow it.
TEST(NavigationPolicyTest, newWindowsGoToTheBrowserForWebAddressesOnly) {
  struct Case {
    const char* url;
    bool browser;
  };
  const Case cases[] = {
      {"https://example.com/page", true},
      {"http://example.com/", true},
      {"HTTPS://example.com/", true},
      {"http://127.0.0.1:51981/index.html", true},
      {"mailto:someone@example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"about:blank", false},
      {"", false},
      {"https-like://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(NavigationPolicy::opensInBrowser(c.url), c.browser) << c.url;
}

TEST(NavigationPolicyTest, helperArchiveIsSavedUnderItsBundleName) {
  EXPECT_EQ(NavigationPolicy::helperArchiveName(), "tessaron-mcp.zip");
}

}  // namespace
}  // namespace zorla
