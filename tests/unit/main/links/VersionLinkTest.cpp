// The version-link format as the desktop hands links over: what is a link,
// and which document it names.
#include "main/links/VersionLink.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace zorla {
namespace {

// Every byte but letters and digits escaped, as links are handed out.
std::string encoded(const std::string& json) {
  static const char* hex = "0123456789ABCDEF";
  std::string out = "zorla-version:";
  // The byte must be unsigned: a negative char would be invalid for isalnum and would index the
  // hex table out of range. As an example, '[' is 0x5B and becomes %5B.
  for (unsigned char c : json) {
    if (std::isalnum(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

std::string link(const std::string& documentId, const std::string& snapshotId = "snap-1") {
  // The ids are pasted into the JSON without escaping, so callers must not pass quotes or
  // backslashes.
  return encoded(R"([1,")" + documentId + R"(",")" + snapshotId + R"("])");
}

// An empty documentId means that the link must be refused.
struct Case {
  const char* what;
  std::string link;
  std::optional<std::string> documentId;
};

TEST(VersionLinkTest, linksAreCheckedWholeBeforeTheirDocumentIdIsTrusted) {
  const std::string id512(512, 'd');
  // The longest link: 4,096 bytes once the snapshot id fills it up.
  std::string longest = link("doc-1", "");
  // Each 's' stays one byte when encoded, so the filler length is exact: the link with an empty
  // snapshot id is 46 bytes, which leaves 4,050. The size is read before the assignment replaces
  // the string.
  longest = link("doc-1", std::string(4096 - longest.size(), 's'));
  ASSERT_EQ(longest.size(), 4096u);
  std::string tooLong = link("doc-1", std::string(4097 - link("doc-1", "").size(), 's'));
  ASSERT_EQ(tooLong.size(), 4097u);

  // The snapshot id is never returned, yet a wrong type there refuses the link, as does a wrong
  // element count. The format version is compared as a JSON number, so 1.0 passes while true and
  // "1" do not. The scheme must be in lower case here, although DesktopLinks accepts it in any
  // case.
  const Case cases[] = {
      {"a link as handed out", link("doc-1"), "doc-1"},
      {"JSON written without escapes", R"(zorla-version:[1,"doc-1","snap"])", "doc-1"},
      {"a percent-encoded space", R"(zorla-version:[1,"my%20doc","snap"])", "my doc"},
      {"lower-case escapes", "zorla-version:%5b1%2c%22doc-1%22%2c%22s%22%5d", "doc-1"},
      {"a format version written 1.0", encoded(R"([1.0,"doc-1","s"])"), "doc-1"},
      {"a 512-byte document id", link(id512), id512},
      {"an empty snapshot id", link("doc-1", ""), "doc-1"},
      {"4,096 bytes", longest, "doc-1"},
      {"4,097 bytes", tooLong, std::nullopt},
      {"two elements", encoded(R"([1,"doc-1"])"), std::nullopt},
      {"four elements", encoded(R"([1,"doc-1","s","t"])"), std::nullopt},
      {"format version 2", encoded(R"([2,"doc-1","s"])"), std::nullopt},
      {"format version true", encoded(R"([true,"doc-1","s"])"), std::nullopt},
      {"format version 1.5", encoded(R"([1.5,"doc-1","s"])"), std::nullopt},
      {"format version \"1\"", encoded(R"(["1","doc-1","s"])"), std::nullopt},
      {"an empty document id", link(""), std::nullopt},
      {"a 513-byte document id", link(std::string(513, 'd')), std::nullopt},
      {"a document id that is a number", encoded(R"([1,7,"s"])"), std::nullopt},
      {"a snapshot id that is a number", encoded(R"([1,"doc-1",7])"), std::nullopt},
      {"an object", encoded(R"({"0":1,"1":"doc-1","2":"s"})"), std::nullopt},
      {"a top-level string", encoded(R"("doc-1")"), std::nullopt},
      {"an ordinary web address", "https://example.com/doc-1", std::nullopt},
      {"another scheme's link", "zorla-versions:%5B1%2C%22doc-1%22%2C%22s%22%5D", std::nullopt},
      {"the scheme in capitals", "ZORLA-VERSION:%5B1%2C%22doc-1%22%2C%22s%22%5D", std::nullopt},
      {"the scheme alone", "zorla-version:", std::nullopt},
      {"a percent sign at the end", link("doc-1") + "%4", std::nullopt},
      {"a percent sign before a non-digit", R"(zorla-version:[1,"doc%4G","s"])", std::nullopt},
      {"bytes that are not UTF-8 once decoded", R"(zorla-version:[1,"doc%FF","s"])", std::nullopt},
      {"JSON that does not parse", "zorla-version:%5B1%2C", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VersionLink::documentId(c.link), c.documentId) << c.what;
  }
}

TEST(VersionLinkTest, schemesComeFromTheEntrysMimeTypesOnly) {
  EXPECT_EQ(VersionLink::entrySchemes("[Desktop Entry]\nName=Zorla\n"
                                      "MimeType=application/x-zorla-project;x-scheme-handler/zorla-version;\n"),
            (std::vector<std::string>{"zorla-version"}));
  // Windows line ends, spaces around the equals sign and semicolon, and a last entry without a
  // semicolon are all tolerated. Other MIME types are skipped, and the order of the entry is kept.
  EXPECT_EQ(VersionLink::entrySchemes("[Desktop Entry]\r\nMimeType = x-scheme-handler/a ; text/plain;x-scheme-handler/b\r\n"),
            (std::vector<std::string>{"a", "b"}));
  // Another group's keys, comments and a MimeType key that a later one replaces.
  EXPECT_EQ(VersionLink::entrySchemes("[Desktop Entry]\nMimeType=x-scheme-handler/old;\n"
                                      "# MimeType=x-scheme-handler/comment;\nMimeType=x-scheme-handler/new;\n"
                                      "[Desktop Action New]\nMimeType=x-scheme-handler/action;\n"),
            (std::vector<std::string>{"new"}));
  // A handler type with nothing after the slash names no scheme and is dropped, not returned as an
  // empty string.
  EXPECT_TRUE(VersionLink::entrySchemes("[Desktop Entry]\nMimeType=x-scheme-handler/;\n").empty());
  EXPECT_TRUE(VersionLink::entrySchemes("").empty());
}

}  // namespace
}  // namespace zorla

namespace zorla {
namespace {

TEST(VersionLinkTest, madeLinksEscapeAllButLettersAndDigitsAndReadBack) {
  // Equality with the test's own encoder pins the exact bytes, including upper-case hex digits and
  // the escaped hyphen: doc-1 becomes doc%2D1.
  EXPECT_EQ(VersionLink::make("doc-1", "snap-1"), link("doc-1"));
  // These ids stress both layers: quotes need JSON escaping before percent-encoding, a literal
  // percent sign must not be read as an escape, and ü is more than one byte. The last has the
  // greatest length that reading accepts.
  const std::vector<std::string> ids{"accept-link", "a \"quoted\" id", "ü/%?#&", std::string(512, 'd')};
  for (const auto& id : ids) {
    std::string made = VersionLink::make(id, "none");
    // The prefix is cut off first because its own hyphen and colon are not escaped. The view
    // points into made, which outlives it.
    std::string_view rest = std::string_view(made).substr(std::string_view("zorla-version:").size());
    EXPECT_TRUE(made.starts_with("zorla-version:")) << made;
    for (char c : rest) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%') << made;
    // Reading back must give the original id, so escaping and unescaping have to change together.
    EXPECT_EQ(VersionLink::documentId(made), id) << made;
  }
}

}  // namespace
}  // namespace zorla
