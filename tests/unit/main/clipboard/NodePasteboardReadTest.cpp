/*
 * Checks how clipboard content becomes the JSON object handed to the page. Tests fill a
 * MemoryPasteboard with items, and np::read picks types from the first item by preference and
 * answers through the queue with a kind and usually its data, or with an error. Copied files are
 * followed to their contents on disk, so those tests write real files in a temporary folder. The
 * closing tests call filePath and wantedTypes directly, the steps that decide which URIs count as
 * local and which types get read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "main/clipboard/MemoryPasteboard.h"
#include "main/clipboard/NodePasteboard.h"
#include "projectmodel/render/ImageEncoder.h"
#include "tests/fakes/FakeMainQueue.h"
#include "tests/support/ClipboardPayloads.h"
#include "tests/support/TempFolder.h"
#include "tests/unit/projectmodel/render/ImageFixtures.h"

namespace zorla {
namespace {

namespace np = NodePasteboard;
using namespace imagefixtures;
using testing::clipboardEnvelope;

const std::string kPngUrl = "data:image/png;base64,";

// Gives the TIFF bytes of a uniform image with four bytes per pixel, or an empty string if
// encoding fails. The sizes are widened before multiplying so that the product is not computed as
// int.
std::string tiffOf(int w, int h, int orientation = 1) {
  auto bytes = ImageEncoder::tiff({w, h, std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h) * 4, 0x80)}, orientation);
  return bytes.ok() ? *bytes : std::string();
}

PasteboardEntry entry(std::string_view type, std::string bytes) { return {std::string(type), std::move(bytes)}; }

// What a file manager puts on the clipboard when a file is copied: the file's
// location, its icon and its name.
PasteboardItem fileCopy(const std::filesystem::path& file) {
  // The path goes in without percent-encoding, so callers must use file names that need none. The
  // icon and the name are decoys: using them would give the kind "image" or "text".
  const std::string uri = "file://" + file.string();
  return {entry(np::copiedFiles, "copy\n" + uri), entry(np::uriList, uri + "\r\n"), entry(np::tiff, tiffOf(3, 2)),
          entry(np::string, file.filename().string())};
}

// Each test gets its own queue, board and folder. The queue has to be declared before the board,
// whose constructor takes it, because members are built in declaration order.
class Reading : public ::testing::Test {
 protected:
  Result<json::Object> read(std::vector<PasteboardItem> items) {
    // An empty list skips the write, so the read sees the board as it stands: untouched in a new
    // fixture, or still holding the items of an earlier read in the same test.
    if (!items.empty()) {
      EXPECT_TRUE(board.replace(std::move(items)));
    }
    std::optional<Result<json::Object>> got;
    np::read(board, [&](Result<json::Object> r) { got = std::move(r); });
    EXPECT_FALSE(got) << "answers on the main queue, not from inside the call";
    queue.runUntilIdle();
    // A callback that never ran becomes an ordinary error, so the test fails instead of reading an
    // empty optional.
    if (!got) return Error::own("no answer", 0);
    return std::move(*got);
  }
  // Folds success and failure into one string for the tables below. An error text can't equal a
  // kind, and it shows up in the failure message.
  std::string kind(std::vector<PasteboardItem> items) {
    auto r = read(std::move(items));
    if (!r) return "error " + std::to_string(r.error().code) + ": " + r.error().domain;
    return std::string(json::stringMember(*r, "kind").value_or("?"));
  }

  FakeMainQueue queue;
  MemoryPasteboard board{queue};
  testing::TempFolder folder;
};

TEST_F(Reading, anEmptyBoardReadsEmptyWithoutData) {
  auto r = read({});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (json::Object{{"kind", "empty"}}));
}

TEST_F(Reading, takesTheFirstItemsPreferredType) {
  const auto image = png(3, 2, solid(3, 2, 0x336699ff));
  struct Case {
    const char* name;
    std::vector<PasteboardItem> items;
    std::string kind;
  };
  // The order inside an item doesn't decide: text is listed before the SVG and the PNG, and both
  // still win. HTML counts only with a marker; without one it is passed over, which leaves the
  // text beside it or nothing.
  const Case cases[] = {
      {"our layer copy", {{entry(np::nodes, clipboardEnvelope()), entry(np::svg, "<svg/>"), entry(np::string, "t")}}, "nodes"},
      {"SVG before text", {{entry(np::string, "t"), entry(np::svg, "<svg/>")}}, "svg"},
      {"PNG beside text", {{entry(np::string, "Do not paste this fallback"), entry(np::png, image)}}, "image"},
      {"only the first of two items", {{entry(np::png, image)}, {entry(np::string, "second")}}, "image"},
      {"bare text/plain", {{entry(np::plainText, "words")}}, "text"},
      {"nothing we know", {{entry("application/x-other", "x")}}, "empty"},
      {"HTML alone, no marker", {{entry(np::html, "<p>hi</p>")}}, "empty"},
      {"HTML without the marker beside text", {{entry(np::html, "<p>hi</p>"), entry(np::string, "hi")}}, "text"},
      {"RTF only", {{entry(np::rtf[1], "{\\rtf1 Hi}")}}, "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(kind(c.items), c.kind) << c.name;

  auto layers = read({{entry(np::nodes, clipboardEnvelope()), entry(np::string, "t")}});
  EXPECT_EQ(json::stringMember(*layers, "data"), clipboardEnvelope());
  // The font table is dropped and \par becomes the newline. A control word swallows one following
  // space, so of the two after \b0 one remains, between "Bold" and "and".
  auto rich = read({{entry(np::rtf[0], "{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\f0\\b Bold\\b0  and plain\\par}")}});
  EXPECT_EQ(json::stringMember(*rich, "data"), "Bold and plain\n");
  auto pasted = read({{entry(np::png, image)}});
  EXPECT_TRUE(json::stringMember(*pasted, "data").value_or("").starts_with(kPngUrl));
}

TEST_F(Reading, figSelectionsInHtmlGoToThePageWhole) {
  // The figmeta comment is what sets this HTML apart from the plain paragraphs above. The page
  // gets the markup unchanged, and the text beside it is not used.
  const std::string html = "<meta charset='utf-8'><span data-buffer=\"<!--(figmeta)ZmlnLWtpd2UAAAA=-->\"></span>";
  auto r = read({{entry(np::html, html), entry(np::string, "fallback")}});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(*r, (json::Object{{"kind", "fig"}, {"data", html}}));
  EXPECT_EQ(kind({{entry(np::svg, "<svg/>"), entry(np::html, html)}}), "svg") << "our own types come first";
}

TEST_F(Reading, faultyContentFailsWithoutFallingBack) {
  struct Case {
    const char* name;
    std::vector<PasteboardItem> items;
    int code;
    std::string message;
  };
  // Where an item offers a second type, that type would have read well, so an error shows that the
  // preferred one was final. The long text is one byte over 20,000,000. The TIFF has just 90,000
  // pixels, so its width alone breaks a limit. The last case holds a valid PNG, refused because it
  // doesn't match the type it was offered as.
  const Case cases[] = {
      {"an envelope that fails validation", {{entry(np::nodes, "{}"), entry(np::svg, "<svg/>"), entry(np::string, "t")}}, 1,
       "Invalid Zorla clipboard data."},
      {"text that is not UTF-8", {{entry(np::string, "caf\xe9")}}, 7, "Clipboard content is invalid or exceeds 20 MB."},
      {"text over 20 MB", {{entry(np::string, std::string(20'000'001, 'a'))}}, 7, "Clipboard content is invalid or exceeds 20 MB."},
      {"RTF that is not RTF", {{entry(np::rtf[0], "plain")}}, 7, "Clipboard content is invalid or exceeds 20 MB."},
      {"a TIFF 9000 pixels wide", {{entry(np::tiff, tiffOf(9000, 10))}}, 8,
       "Clipboard image is invalid or exceeds 20 MB, 8192 pixels per side or 16 million pixels."},
      {"invalid PNG beside text", {{entry(np::png, "invalid PNG"), entry(np::string, "Must not fall back")}}, 8,
       "Clipboard image is invalid or exceeds 20 MB, 8192 pixels per side or 16 million pixels."},
      {"PNG bytes offered as JPEG", {{entry(np::jpeg, png(2, 2, solid(2, 2, 0xffffffff)))}}, 8,
       "Clipboard image is invalid or exceeds 20 MB, 8192 pixels per side or 16 million pixels."},
  };
  for (const auto& c : cases) {
    auto r = read(c.items);
    // Stops the test here on success, since the lines below need an error to look at.
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().code, c.code) << c.name;
    EXPECT_EQ(r.error().domain, c.message) << c.name;
  }
  // An image type whose bytes never arrived.
  PasteboardFirstItem lost{{std::string(np::png)}, {}};
  // The item offers PNG among its types but holds no bytes for it, which gives a different message
  // from bytes that arrived and were invalid.
  auto r = np::readItem(lost);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().domain, "Unable to read clipboard image.");
}

TEST_F(Reading, aCopiedFileGivesItsSvgOrImageNeverItsIconOrName) {
  // The upper-case extension shows that the file is recognised as SVG whatever the case of its
  // name.
  const auto svgFile = folder.write("Copied.SVG", "<svg xmlns='http://www.w3.org/2000/svg'/>");
  auto svg = read({fileCopy(svgFile)});
  ASSERT_TRUE(svg.ok());
  EXPECT_EQ(*svg, (json::Object{{"kind", "svg"}, {"data", "<svg xmlns='http://www.w3.org/2000/svg'/>"}}));

  auto image = read({fileCopy(folder.write("photo.bin", jpeg(4, 3, solid(4, 3, 0xff0000ff))))});
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(json::stringMember(*image, "kind"), "image") << "the type comes from the bytes, not the name";

  std::filesystem::create_directory(folder / "Folder");
  // The link leads to the SVG that was just read successfully, so being a link is the sole reason
  // for it to read as empty.
  std::filesystem::create_symlink(svgFile, folder / "link.svg");
  struct Case {
    const char* name;
    std::filesystem::path file;
  };
  // A file that can't be used gives "empty" and not an error, unlike faulty bytes placed directly
  // on the clipboard. The large file begins with a valid PNG, so its size is what rules it out.
  const Case empties[] = {
      {"a PDF", folder.write("Doc.pdf", "%PDF-1.4\n%%EOF\n")},
      {"a text file", folder.write("Notes.txt", "notes")},
      {"a file that no longer exists", folder / "gone.png"},
      {"a 30 MB PNG", folder.write("big.png", png(2, 2, solid(2, 2, 0)) + std::string(30'000'000, '\0'))},
      {"a folder", folder / "Folder"},
      {"a symbolic link", folder / "link.svg"},
      {"an SVG that is not UTF-8", folder.write("bad.svg", "<svg>\xff</svg>")},
  };
  for (const auto& c : empties) EXPECT_EQ(kind({fileCopy(c.file)}), "empty") << c.name;

  // Only GNOME's list, no text/uri-list.
  EXPECT_EQ(kind({{entry(np::copiedFiles, "cut\nfile://" + svgFile.string() + "\n")}}), "svg");
  // A remote file is no local file: the item reads as anything else would.
  EXPECT_EQ(kind({{entry(np::uriList, "file://server/share/a.svg"), entry(np::string, "a.svg")}}), "text");
}

TEST_F(Reading, severalCopiedFilesComeAsTheFilesOfADrop) {
  const auto a = folder.write("A.png", png(2, 2, solid(2, 2, 0xff0000ff)));
  const auto b = folder.write("B b.tiff", tiffOf(3, 2));
  const auto notes = folder.write("Notes.txt", "notes");
  // Of the five lines, the comment and the http address are skipped, leaving three files. %20 must
  // be decoded, or "B b.tiff" would not be found on disk.
  const std::string list = "file://" + a.string() + "\r\n# a comment\r\nfile://" + folder.path().string() +
                           "/B%20b.tiff\r\nhttp://example.invalid/x.png\r\nfile://" + notes.string() + "\r\n";
  // The same list is tried under both types; the second has an operation line in front, which must
  // not be taken for a file.
  for (const auto& items : {std::vector<PasteboardItem>{{entry(np::uriList, list), entry(np::string, "names")}},
                            std::vector<PasteboardItem>{{entry(np::copiedFiles, "copy\n" + list)}}}) {
    auto r = read(items);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(json::stringMember(*r, "kind"), "files");
    const auto* files = json::arrayMember(*r, "files");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 3u) << "only local files, in order";
    const auto field = [&](std::size_t i, std::string_view key) {
      return std::string(json::stringMember((*files)[i].as_object(), key).value_or(""));
    };
    EXPECT_EQ(field(0, "name"), "A.png");
    EXPECT_EQ(field(0, "type"), "image/png");
    EXPECT_EQ(field(1, "name"), "B b.tiff");
    EXPECT_EQ(field(1, "type"), "image/png") << "a TIFF comes as PNG";
    EXPECT_FALSE(field(1, "data").empty());
    EXPECT_EQ(field(2, "type"), "text/plain") << "the page says what it leaves out";
  }
  // Past what one paste takes, the rest are named with the reason.
  std::string many;
  // The lines all name one file, so repeated entries must be kept, not merged.
  for (int i = 0; i < 30; ++i) many += "file://" + a.string() + "\n";
  auto r = read({{entry(np::uriList, many)}});
  ASSERT_TRUE(r.ok());
  const auto* files = json::arrayMember(*r, "files");
  ASSERT_TRUE(files);
  // Thirty lines give 21 entries, and the last one carries the error, so nine lines get no entry
  // of their own.
  EXPECT_EQ(files->size(), 21u);
  EXPECT_TRUE(files->back().as_object().contains("error"));
}

TEST(NodePasteboardTest, filePathsComeOnlyFromLocalFileUris) {
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // The host may be missing, empty or localhost in any letter case. A fragment is dropped and
  // escapes become raw bytes. No path results from %00, which would put a zero byte in it, from a
  // broken escape such as %zz or %2, or from a path that is relative or missing.
  const Case cases[] = {
      {"file:///home/a%20b/c.svg", "/home/a b/c.svg"},
      {"file://localhost/tmp/x", "/tmp/x"},
      {"FILE://LocalHost/tmp/x", "/tmp/x"},
      {"file:/tmp/x", "/tmp/x"},
      {"file:///tmp/caf%C3%A9", "/tmp/caf\xc3\xa9"},
      {"file:///tmp/x#part", "/tmp/x"},
      {"file://server/tmp/x", std::nullopt},
      {"http://localhost/tmp/x", std::nullopt},
      {"file:///tmp/a%00b", std::nullopt},
      {"file:///tmp/a%zz", std::nullopt},
      {"file:///tmp/a%2", std::nullopt},
      {"file:relative", std::nullopt},
      {"file://", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(np::filePath(c.uri), c.path) << c.uri;
}

TEST(NodePasteboardTest, readsOnlyTheTypesItNeeds) {
  const auto want = [](std::vector<std::string> offered) { return np::wantedTypes(offered); };
  const std::string nodes(np::nodes), svg(np::svg), text(np::string), png(np::png), html(np::html),
      uris(np::uriList);
  // The layer data settles the choice by itself, so the SVG and the text are not read.
  EXPECT_EQ(want({nodes, svg, text}), std::vector<std::string>{nodes});
  // HTML has to be read before it is known to hold a marker, so the PNG is fetched as well in case
  // it doesn't. Text ranks below the PNG and is left out.
  EXPECT_EQ(want({text, png, html}), (std::vector<std::string>{html, png}));
  // The URI list may name no local file, so the next best type is read along with it.
  EXPECT_EQ(want({text, uris, std::string(np::tiff)}), (std::vector<std::string>{uris, std::string(np::tiff)}));
  EXPECT_EQ(want({}), std::vector<std::string>{});
}

}  // namespace
}  // namespace zorla
