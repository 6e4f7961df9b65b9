/*
 * Follows a request from its raw bytes to an open file: parseHead yields a request, a refusal or a
 * wait for more bytes, isForServer compares the Host header with the server's port, resolvePath
 * maps the decoded path to one relative to the root, and openBeneath opens that on disk. The text
 * functions are fed tables of inputs with expected results. The OpenBeneath tests work on real
 * files, in a temporary tree built and removed for each test. Full response heads are compared as
 * whole strings, so a change in order or spelling fails here.
 */
#include "main/server/HttpRequest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace zorla::http {
namespace {

using Outcome = HeadParse::Outcome;

// Method and path count just for rows that expect a request, so the other rows leave them at their
// defaults.
struct HeadCase {
  std::string bytes;
  Outcome outcome;
  Method method = Method::get;
  std::string path = {};
};

TEST(HttpRequest, parsesRequestLinesAsTheServerReadsThem) {
  // The target is cut at "?" before it is decoded, and the forbidden characters are looked for
  // after decoding too, so %00 and %5C are refused like the raw bytes. An encoded "/../etc" passes
  // here, because staying inside the root is the job of resolvePath. The row with a raw NUL gives
  // its length, since a string made from the bare literal would end at that byte.
  const HeadCase cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", Outcome::request, Method::get, "/"},
      {"HEAD /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", Outcome::request, Method::head, "/index.html"},
      // Runs of spaces are one separator, also before and after the pieces.
      {"GET  /a.js   HTTP/1.1\r\n\r\n", Outcome::request, Method::get, "/a.js"},
      {"  GET /a.js HTTP/1.1  \r\n\r\n", Outcome::request, Method::get, "/a.js"},
      // The version is not examined; header lines and a body are ignored.
      {"GET /x anything\r\nBroken header\r\n\r\nbody bytes", Outcome::request, Method::get, "/x"},
      {"GET /app.js?v=3 HTTP/1.1\r\n\r\n", Outcome::request, Method::get, "/app.js"},
      {"GET /a%20b/%C3%A9.css HTTP/1.1\r\n\r\n", Outcome::request, Method::get, "/a b/\xC3\xA9.css"},
      {"GET /%2e%2e/etc HTTP/1.1\r\n\r\n", Outcome::request, Method::get, "/../etc"},
      // Undecodable targets become the empty path (which no file matches).
      {"GET /%zz HTTP/1.1\r\n\r\n", Outcome::request, Method::get, ""},
      {"GET /%4 HTTP/1.1\r\n\r\n", Outcome::request, Method::get, ""},
      {"GET /%FF HTTP/1.1\r\n\r\n", Outcome::request, Method::get, ""},
      {"GET /%C0%AF HTTP/1.1\r\n\r\n", Outcome::request, Method::get, ""},
      // Only the part before "?" is decoded, so a bad escape in the query is harmless.
      {"GET /a.js?%zz HTTP/1.1\r\n\r\n", Outcome::request, Method::get, "/a.js"},
      // Refusals: methods, case, piece count, forbidden characters.
      {"POST / HTTP/1.1\r\n\r\n", Outcome::refuse},
      {"get / HTTP/1.1\r\n\r\n", Outcome::refuse},
      {"GET /\r\n\r\n", Outcome::refuse},
      {"GET / HTTP/1.1 extra\r\n\r\n", Outcome::refuse},
      {"GET\t/ HTTP/1.1\r\n\r\n", Outcome::refuse},
      {"\r\n\r\n", Outcome::refuse},
      {"GET /a%00b HTTP/1.1\r\n\r\n", Outcome::refuse},
      {"GET /a%5Cb HTTP/1.1\r\n\r\n", Outcome::refuse},
      {"GET /a\\b HTTP/1.1\r\n\r\n", Outcome::refuse},
      {std::string("GET /a\0b HTTP/1.1\r\n\r\n", 22), Outcome::refuse},
      // Not yet a head: no blank line, or bytes that are not UTF-8 (yet).
      {"GET / HTTP/1.1\r\n", Outcome::needMore},
      {"GET / HTTP/1.1\r\n\r", Outcome::needMore},
      {"GET /\xFF HTTP/1.1\r\n\r\n", Outcome::needMore},
      {"GET / HTTP/1.1\r\nX: \xED\xA0\x80\r\n\r\n", Outcome::needMore},
      {"", Outcome::needMore},
  };
  for (const HeadCase& c : cases) {
    HeadParse parsed = parseHead(c.bytes);
    EXPECT_EQ(parsed.outcome, c.outcome) << c.bytes;
    // A wrong outcome has been reported above, so the request is compared only when there is one
    // on both sides.
    if (c.outcome == Outcome::request && parsed.outcome == Outcome::request) {
      EXPECT_EQ(parsed.request.method, c.method) << c.bytes;
      EXPECT_EQ(parsed.request.path, c.path) << c.bytes;
    }
  }
}

TEST(HttpRequest, onlyTheServersOwnAddressIsItsHost) {
  const struct {
    std::string head;
    bool forServer;
  } cases[] = {
      {"GET / HTTP/1.1\r\n\r\n", true},
      {"GET / HTTP/1.0\r\nAccept: */*\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nhOST:127.0.0.1:51981 \t\r\nX: y\r\n\r\n", true},
      // Header names that merely contain the word are other headers.
      {"GET / HTTP/1.1\r\nX-Forwarded-Host: evil.example\r\nHostname: evil\r\n\r\n", true},
      {"GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: evil.example:51981\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: localhost:51981\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:051981\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:51981.\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.1:51981@evil.example\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 2130706433:51981\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: [::1]:51981\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost: 127.0.0.2:51981\r\n\r\n", false},
      {"GET / HTTP/1.1\r\nHost:\r\n\r\n", false},
  };
  for (const auto& c : cases) {
    HeadParse parsed = parseHead(c.head);
    // These heads all parse, a foreign host included, so a caller has to ask isForServer as well;
    // parseHead alone does not turn them away.
    ASSERT_EQ(parsed.outcome, Outcome::request) << c.head;
    EXPECT_EQ(isForServer(parsed.request, 51981), c.forServer) << c.head;
  }
  // The port compared is the server's own.
  HeadParse other = parseHead("GET / HTTP/1.1\r\nHost: 127.0.0.1:40000\r\n\r\n");
  EXPECT_TRUE(isForServer(other.request, 40000));
  EXPECT_FALSE(isForServer(other.request, 51981));
}

TEST(HttpRequest, aHostHeaderReadableTwoWaysIsRefused) {
  // Two Host lines are refused even when they agree. So are a blank before the colon, a line that
  // begins with a blank, a lone CR or LF and control characters, since another reader could take a
  // different host from them. The literal after \x01 is split because a hex escape takes in all
  // hex digits that follow and would swallow the 127.
  for (const char* head : {
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\r\nHost: 127.0.0.1:51981\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\r\nhost: evil.example\r\n\r\n",
           "GET / HTTP/1.1\r\nHost : 127.0.0.1:51981\r\n\r\n",
           "GET / HTTP/1.1\r\nHost\t: evil.example\r\n\r\n",
           "GET / HTTP/1.1\r\nX: y\r\n Host: evil.example\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\r\n\tevil.example\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\rHost: evil.example\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\nHost: evil.example\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: 127.0.0.1:51981\x7f\r\n\r\n",
           "GET / HTTP/1.1\r\nHost: \x01" "127.0.0.1:51981\r\n\r\n",
       }) {
    EXPECT_EQ(parseHead(head).outcome, Outcome::refuse) << head;
  }
}

TEST(HttpRequest, headLimitIsSixteenKibibytes) {
  std::string line = "GET / HTTP/1.1\r\nX: ";
  // The filler makes up the limit exactly: the start of the head takes 19 bytes and the closing
  // CRLF pairs take 4, which leaves kMaxHeadBytes minus 23.
  std::string exact = line + std::string(kMaxHeadBytes - line.size() - 4, 'a') + "\r\n\r\n";
  ASSERT_EQ(exact.size(), kMaxHeadBytes);
  EXPECT_EQ(parseHead(exact).outcome, Outcome::request);
  // The limit covers all the bytes passed in, so a complete head of full size is refused once a
  // single body byte follows it.
  EXPECT_EQ(parseHead(exact + "x").outcome, Outcome::refuse);
  std::string unfinished(kMaxHeadBytes, 'a');
  // At the limit an unfinished head may still wait for more, and one byte later it is refused, so
  // a sender that does not finish cannot make the buffer grow without end.
  EXPECT_EQ(parseHead(unfinished).outcome, Outcome::needMore);
  EXPECT_EQ(parseHead(unfinished + "a").outcome, Outcome::refuse);
}

TEST(HttpRequest, percentDecodingIsStrict) {
  EXPECT_EQ(percentDecode("%41%62c"), "Abc");
  EXPECT_EQ(percentDecode("%e2%82%AC"), "\xE2\x82\xAC");
  // A plus sign stays a plus sign; turning it into a space belongs to form data, not to paths.
  EXPECT_EQ(percentDecode("a+b"), "a+b");
  EXPECT_EQ(percentDecode(""), "");
  // After the broken escapes come bytes that decode but are not valid UTF-8: a sequence cut short,
  // a surrogate (U+D800), a value above U+10FFFF and an overlong NUL.
  for (const char* bad : {"%", "%4", "a%", "%G0", "%0g", "%E2%82", "%ED%A0%80", "%F4%90%80%80", "%C0%80"}) {
    EXPECT_EQ(percentDecode(bad), std::nullopt) << bad;
  }
  // decodeTarget turns a failed decoding into the empty path, where percentDecode reports nullopt.
  EXPECT_EQ(decodeTarget("/%zz?ok"), "");
  EXPECT_EQ(decodeTarget("/a?b?c"), "/a");
  EXPECT_EQ(decodeTarget("?x"), "");
}

TEST(HttpRequest, resolvesOnlyPathsStrictlyInsideTheRoot) {
  const std::string root = "/srv/editor";
  // A path is judged by where it ends up, so "/../editor/a.css" leaves the root, comes back and is
  // accepted as "a.css". "/../editor2/x" ends in /srv/editor2, which begins with the same text as
  // the root but is a different folder. Just "/" itself stands for index.html; other ways to name
  // the root, such as "/." or "//", give nothing.
  const struct {
    const char* path;
    std::optional<std::string> relative;
  } cases[] = {
      {"/", "index.html"},
      {"/index.html", "index.html"},
      {"/js/app.js", "js/app.js"},
      {"/js/./lib/../app.js", "js/app.js"},
      {"//js//app.js", "js/app.js"},
      {"/dir/", "dir"},
      // The first character is dropped whatever it is.
      {"xindex.html", "index.html"},
      {"/../editor/a.css", "a.css"},
      {"/..", std::nullopt},
      {"/../x", std::nullopt},
      {"/a/../../x", std::nullopt},
      {"/../editor2/x", std::nullopt},
      {"/../../../../etc/passwd", std::nullopt},
      {"/.", std::nullopt},
      {"/a/..", std::nullopt},
      {"//", std::nullopt},
      {"", std::nullopt},
      {"/../editor", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolvePath(root, c.path), c.relative) << c.path;
  }
  // A root of "/" already ends in the separator, so the test for being inside must not expect a
  // second one. "/.." ends at the root itself and is refused as before.
  EXPECT_EQ(resolvePath("/", "/etc/passwd"), "etc/passwd");
  EXPECT_EQ(resolvePath("/", "/.."), std::nullopt);
}

// Works on the text alone: "/a/./b/../c/" drops the dot, cancels b and loses the closing slash. A
// ".." at the top has nothing to remove and stays at "/".
TEST(HttpRequest, standardizesLexically) {
  EXPECT_EQ(standardize("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(standardize("/../.."), "/");
  EXPECT_EQ(standardize("//a//b"), "/a/b");
  EXPECT_EQ(standardize("/"), "/");
}

TEST(HttpRequest, contentTypeFollowsTheExtensionExactlyAsWritten) {
  // What counts is the text after the last dot of the last component, in exact case. A name that
  // begins with its only dot has no extension, nor has one that ends in a dot, and a dot in a
  // folder name does not count. Unlisted extensions fall back to application/octet-stream.
  const std::pair<const char*, const char*> cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"js/app.js", "text/javascript; charset=utf-8"},
      {"a.css", "text/css; charset=utf-8"},
      {"commands.json", "application/json"},
      {"icon.svg", "image/svg+xml"},
      {"logo.png", "image/png"},
      {"fonts/Inter.ttf", "font/ttf"},
      {"fonts/Inter.woff2", "font/woff2"},
      {"tessaron-mcp.zip", "application/zip"},
      {"archive.tar.zip", "application/zip"},
      {"Logo.PNG", "application/octet-stream"},
      {"INDEX.HTML", "application/octet-stream"},
      {"README", "application/octet-stream"},
      {".html", "application/octet-stream"},
      {"file.", "application/octet-stream"},
      {"dir.html/file", "application/octet-stream"},
      {"a.woff", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(contentType(path), type) << path;
}

TEST(HttpRequest, responseHeadHasFixedHeadersInFixedOrder) {
  EXPECT_EQ(responseHead(true, "text/html; charset=utf-8", 4096),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 4096\r\n"
            "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
  // A missing file keeps the content type it was asked for with, while the length is that of the
  // fixed body.
  EXPECT_EQ(responseHead(false, "text/css; charset=utf-8", kNotFoundBody.size()),
            "HTTP/1.1 404 Not Found\r\nContent-Type: text/css; charset=utf-8\r\nContent-Length: 9\r\n"
            "X-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n");
}

TEST(HttpRequest, onlyPagesUnderSandboxCarryTheContentSecurityPolicy) {
  // The policy line carries its own line ending, because it is put between two other headers.
  const std::string policy =
      "Content-Security-Policy: default-src 'none'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; "
      "style-src 'unsafe-inline'; img-src data: blob:; connect-src 'none'; worker-src blob:\r\n";
  EXPECT_EQ(responseHead(true, "text/html; charset=utf-8", 10, "sandbox/site-preview.html"),
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 10\r\n"
            "X-Content-Type-Options: nosniff\r\n" +
                policy + "Connection: close\r\n\r\n");
  // An answer for a missing file carries the policy too, as long as its path lies under sandbox/.
  EXPECT_NE(responseHead(false, "text/javascript; charset=utf-8", 9, "sandbox/missing.js").find(policy),
            std::string::npos);
  // The path has to begin with "sandbox/" in exactly this case, so a deeper folder of that name, a
  // longer name and a capital S do not count.
  for (std::string_view relative : {"index.html", "js/sandbox/worker.js", "sandboxed.html", "Sandbox/a.html", ""}) {
    EXPECT_EQ(responseHead(true, "text/html", 1, relative).find("Content-Security-Policy"), std::string::npos)
        << relative;
  }
}

// Builds a root folder with files, links, a subfolder and a pipe in it and forbidden files beside
// it, and runs each test once for every resolver.
class OpenBeneath : public ::testing::TestWithParam<Resolver> {
 protected:
  void SetUp() override {
    std::random_device rd;
    // The random part gives each test a tree of its own, so tests running side by side do not
    // share files.
    base_ = std::filesystem::temp_directory_path() / ("zorla-open-" + std::to_string(rd()));
    root_ = base_ / "root";
    std::filesystem::create_directories(root_ / "sub");
    write(root_ / "index.html", "hello");
    write(root_ / "sub" / "a.js", "js");
    write(base_ / "secret.txt", "secret");
    std::filesystem::create_directories(base_ / "outside");
    write(base_ / "outside" / "b.txt", "outside");
    // A relative target is read from the folder that holds the link, so this one leads out of the
    // root to secret.txt.
    std::filesystem::create_symlink("../secret.txt", root_ / "up.txt");
    std::filesystem::create_symlink(base_ / "secret.txt", root_ / "abs.txt");
    std::filesystem::create_symlink("../outside", root_ / "outdir");
    std::filesystem::create_symlink("sub/a.js", root_ / "inside.js");
    std::filesystem::create_symlink("/proc/self/root/etc/hostname", root_ / "magic");
    // Opening a FIFO for reading normally waits for a writer, so this entry also shows that
    // openBeneath returns instead of hanging.
    ASSERT_EQ(::mkfifo((root_ / "pipe").c_str(), 0600), 0);
  }
  // remove_all deletes links themselves and does not follow them, so the targets outside the tree
  // stay.
  void TearDown() override { std::filesystem::remove_all(base_); }
  static void write(const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; }

  // Reads as many bytes as the size the opener reported, so a wrong size shows up as a wrong text.
  // It also closes the descriptor, which belongs to the caller after a successful open.
  std::string readAll(const OpenedFile& file) {
    std::string text(file.size, '\0');
    EXPECT_EQ(::pread(file.fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
    ::close(file.fd);
    return text;
  }

  std::filesystem::path base_, root_;
};

TEST_P(OpenBeneath, opensRegularFilesAndNothingOutsideTheRoot) {
  for (const auto& [relative, text] : std::initializer_list<std::pair<std::string, std::string>>{
           {"index.html", "hello"}, {"sub/a.js", "js"}}) {
    auto opened = openBeneath(root_.string(), relative, GetParam());
    ASSERT_TRUE(opened.ok()) << relative << " " << opened.error().localizedDescription();
    EXPECT_EQ(readAll(*opened), text);
  }
  // Besides links out of the root, this covers things that are no regular file, names that do not
  // exist and a file used as a folder. The last two paths are passed in raw, so openBeneath has to
  // refuse them without help from resolvePath.
  for (const char* refused : {"up.txt", "abs.txt", "outdir/b.txt", "magic", "sub", "pipe", "missing.css",
                              "sub/missing.js", "index.html/x", "../secret.txt", "/etc/hostname"}) {
    auto opened = openBeneath(root_.string(), refused, GetParam());
    EXPECT_FALSE(opened.ok()) << refused;
    // Keeps a descriptor from leaking when a path was opened against expectation.
    if (opened.ok()) ::close(opened->fd);
  }
}

TEST_P(OpenBeneath, linksThatStayInsideAreFollowedOnlyByTheKernelResolver) {
  auto opened = openBeneath(root_.string(), "inside.js", GetParam());
  // The walk refuses this link although its target lies inside the root, so a file reached through
  // a link may open with one resolver and not with the other.
  if (GetParam() == Resolver::walk) {
    EXPECT_FALSE(opened.ok());
  } else {
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(readAll(*opened), "js");
  }
}

INSTANTIATE_TEST_SUITE_P(Resolvers, OpenBeneath, ::testing::Values(Resolver::kernel, Resolver::walk));

}  // namespace
}  // namespace zorla::http
