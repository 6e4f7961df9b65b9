// The thumbnail provider through its API: the context size it asks for, the
// one call of its handler, and what its drawing action puts into bitmaps of
// one and two pixels per point.
#include <cairo.h>
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "ExtensionFixtures.h"
#include "extensions/thumbnail/ThumbnailImage.h"
#include "extensions/thumbnail/ZorlaThumbnailProvider.h"
#include "projectmodel/IxaError.h"
#include "projectmodel/render/CairoRef.h"

namespace zorla {
namespace {

using testing::TempFolder;
using testing::project;
using testing::writeFile;

// Checks thumbnails in two ways. In process, a test asks the provider for a reply, runs the
// reply's drawing action on a cairo bitmap and reads single pixels back. The thumbnailer program
// runs as a child, and its PNG size, file mode, exit status and error text are examined. Project
// files are put together from JSON pieces, mostly rectangles like the one built here, in plain
// colours so that a pixel tells which shape covers it.
std::string rectangle(double x, double y, double w, double h, const char* colour, const char* extra = "") {
  char text[256];
  // Extra members follow the paints inside the same object, so the text must bring its own leading
  // comma, as in ,"visible":false. snprintf cuts off what exceeds the 256 bytes, which would leave
  // broken JSON. %g writes whole numbers such as 2000 without decimals.
  std::snprintf(text, sizeof text,
                R"({"type":"rectangle","x":%g,"y":%g,"width":%g,"height":%g,"paints":[{"color":"%s"}]%s})", x, y, w, h,
                colour, extra);
  return text;
}

// The call count is kept apart from the results, because a second call would otherwise just
// overwrite the first unnoticed.
struct Outcome {
  int calls = 0;
  std::optional<ThumbnailReply> reply;
  std::optional<Error> error;
};

Outcome ask(const std::filesystem::path& file, ThumbnailSize maximum) {
  Outcome outcome;
  // The provider is a temporary and the handler writes into a local, so the handler must have run
  // by the end of this statement.
  ZorlaThumbnailProvider().provideThumbnail(FileThumbnailRequest{file, maximum},
                                            [&](std::optional<ThumbnailReply> reply, std::optional<Error> error) {
                                              ++outcome.calls;
                                              outcome.reply = std::move(reply);
                                              outcome.error = std::move(error);
                                            });
  return outcome;
}

// A bitmap of `pixels` per point for the reply, with the context's matrix
// already scaled by `preScale`, after the drawing action ran.
struct Bitmap {
  CairoSurface surface;
  int width = 0;
  int height = 0;

  // Red, green, blue and alpha of one pixel, 0 to 255.
  std::array<int, 4> at(int x, int y) const {
    // Cairo may hold back drawing, so the surface is flushed before its memory is read directly.
    cairo_surface_flush(surface.get());
    // Rows are a stride apart, which may be more than four bytes per pixel times the width.
    const unsigned char* row =
        cairo_image_surface_get_data(surface.get()) + y * cairo_image_surface_get_stride(surface.get());
    std::uint32_t argb;
    // ARGB32 pixels are whole words in the machine's byte order. Copying four bytes into an
    // integer lets the shifts below work on either order and avoids a cast of the pointer.
    std::memcpy(&argb, row + 4 * x, 4);
    // Cairo stores colours multiplied by alpha, which changes nothing for the opaque pixels
    // compared here.
    return {int((argb >> 16) & 0xff), int((argb >> 8) & 0xff), int(argb & 0xff), int(argb >> 24)};
  }
};

Bitmap drawn(const ThumbnailReply& reply, int pixels, double preScale) {
  Bitmap bitmap;
  // A context of 100 by 50 points gives 200 by 100 pixels at two per point.
  bitmap.width = int(std::lround(reply.contextSize.width * pixels));
  bitmap.height = int(std::lround(reply.contextSize.height * pixels));
  // A new image surface starts fully transparent, so an opaque pixel in a test was put there by
  // the drawing action.
  bitmap.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width, bitmap.height));
  CairoContext context(cairo_create(bitmap.surface.get()));
  // Applied before the action runs, as a host would do that has already prepared its context.
  cairo_scale(context.get(), preScale, preScale);
  EXPECT_TRUE(reply.drawingBlock(context.get()));
  return bitmap;
}

// Alpha is part of the comparison, so a pixel that was left untouched never passes for a painted
// one.
constexpr std::array<int, 4> kRed{255, 0, 0, 255};
constexpr std::array<int, 4> kBlue{0, 0, 255, 255};
constexpr std::array<int, 4> kWhite{255, 255, 255, 255};

TEST(ZorlaThumbnailProvider, fitsTheCoverIntoTheMaximumSize) {
  struct Case {
    double w, h;
    ThumbnailSize maximum;
    ThumbnailSize context;
  };
  // The smaller of the two ratios decides: 1000 by 500 in 256 by 256 gives min(0.256, 0.512) =
  // 0.256, so 256 by 128. The small 50 by 100 cover is enlarged by 10.24 to 512 by 1024.
  const Case cases[] = {
      {1000, 500, {256, 256}, {256, 128}},
      {10, 2000, {64, 64}, {1, 64}},  // 0.32 points wide, raised to 1
      {300, 300, {512, 128}, {128, 128}},
      {50, 100, {1024, 1024}, {512, 1024}},  // small covers are scaled up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    TempFolder dir;
    // The rectangle sits at 7, 9 and not at the origin, so an offset wrongly added to the size
    // would show.
    const auto file =
        writeFile(dir / "p.ixa", project(R"("pages":[{"id":"a","nodes":[)" + rectangle(7, 9, c.w, c.h, "#ff0000") + "]}]"));
    Outcome outcome = ask(file, c.maximum);
    ASSERT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.reply);
    EXPECT_FALSE(outcome.error);
    // The sizes come from a division, so they are compared with a tolerance.
    EXPECT_NEAR(outcome.reply->contextSize.width, c.context.width, 1e-9);
    EXPECT_NEAR(outcome.reply->contextSize.height, c.context.height, 1e-9);
  }
}

TEST(ZorlaThumbnailProvider, usesTheCoverFrameOfTheCoverPage) {
  TempFolder dir;
  // The cover names page b and frame f. The green square covers the whole area of the frame but
  // comes before it, so the frame is painted on top.
  const auto file = writeFile(dir / "p.ixa", project(R"("fileCover":{"pageId":"b","frameId":"f"},"pages":[
      {"id":"a","nodes":[)" + rectangle(0, 0, 100, 100, "#ff0000") + R"(]},
      {"id":"b","nodes":[)" + rectangle(0, 0, 2000, 2000, "#00ff00", R"(,"id":"big")") + "," +
                                                       rectangle(100, 100, 400, 100, "#0000ff", R"(,"id":"f")") +
                                                       "]}]"));
  Outcome outcome = ask(file, {200, 200});
  ASSERT_TRUE(outcome.reply);
  // The frame is 400 by 100, halved to fit 200 by 200. The green square would give 200 by 200
  // instead.
  EXPECT_EQ(outcome.reply->contextSize, (ThumbnailSize{200, 50}));
  // The frame fills the picture: blue, not the green page or the red first page.
  Bitmap bitmap = drawn(*outcome.reply, 1, 1);
  // Opposite corners, one pixel in from the edge, show that the frame fills the picture without a
  // border.
  EXPECT_EQ(bitmap.at(1, 1), kBlue);
  EXPECT_EQ(bitmap.at(198, 48), kBlue);
}

// Bands of rows holding dark ink, top to bottom.
int inkBands(const Bitmap& bitmap) {
  int bands = 0;
  bool inBand = false;
  for (int y = 0; y < bitmap.height; ++y) {
    bool ink = false;
    // Dark means a red value under 128, so pale edges of smoothed letters do not count. The scan
    // of a row stops at its first dark pixel.
    for (int x = 0; x < bitmap.width && !ink; ++x) ink = bitmap.at(x, y)[0] < 128;
    // A band is counted where a row with ink follows one without: ink in rows 1, 2 and 4 but not
    // in 3 makes two bands.
    if (ink && !inBand) ++bands;
    inBand = ink;
  }
  return bands;
}

TEST(ZorlaThumbnailProvider, drawsEveryLineOfATextTallerThanItsBox) {
  // Six lines by the editor's rule (20 characters a line at 180 points and
  // size 16) in a box one and a half lines tall.
  TempFolder dir;
  const auto file = writeFile(dir / "p.ixa", project(R"("pages":[{"id":"a","nodes":[
      {"type":"text","x":0,"y":0,"width":180,"height":32,"fontSize":16,"fill":"#000000",
       "text":"first line here second line here third line here fourth line here fifth line here sixth line here"}]}])"));
  Outcome outcome = ask(file, {400, 400});
  ASSERT_TRUE(outcome.reply);
  // Six lines of 16 * 1.2 = 19.2 are 115.2 high, which is 0.64 of the width of 180. The box alone
  // would give 32 / 180, about 0.18, so the picture has to grow with the text.
  EXPECT_GE(outcome.reply->contextSize.height / outcome.reply->contextSize.width, 6 * 16 * 1.2 / 180 - 0.01);
  // The gaps between lines must stay free of ink for this count. A clipped or overlapping line
  // would lower it.
  EXPECT_EQ(inkBands(drawn(*outcome.reply, 1, 1)), 6);
}

TEST(ZorlaThumbnailProvider, failsOnceWithTheErrorWhenThereIsNoCover) {
  TempFolder dir;
  // The first page has no nodes and the second only a hidden one, so a hidden node must not serve
  // as a cover.
  writeFile(dir / "empty.ixa", project(R"("pages":[{"id":"a","nodes":[]},{"id":"b","nodes":[)" +
                                       rectangle(0, 0, 10, 10, "#000", R"(,"visible":false)") + "]}]"));
  // The rectangle is visible but has no height, which leaves nothing to scale.
  writeFile(dir / "flat.ixa", project(R"("pages":[{"id":"a","nodes":[)" + rectangle(0, 0, 100, 0, "#000") + "]}]"));
  writeFile(dir / "nopages.ixa", project(R"("pages":[])"));
  writeFile(dir / "text.ixa", "not JSON");
  struct Case {
    const char* name;
    Error expected;
  };
  const Case cases[] = {
      {"empty.ixa", IxaError::invalid()},   {"flat.ixa", IxaError::invalid()},
      {"nopages.ixa", IxaError::invalid()}, {"text.ixa", Error::json("")},
      {"missing.ixa", Error::posix(ENOENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome outcome = ask(dir / c.name, {256, 256});
    // Exactly one call even on failure: a host waiting for an answer gets the error, and no reply
    // comes with it.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.reply);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(*outcome.error, c.expected);
  }
}

TEST(ZorlaThumbnailProvider, drawingFillsTheBitmapAtOneAndTwoPixelsPerPoint) {
  // Left half red, right half blue: 100 by 50 points.
  TempFolder dir;
  const auto file = writeFile(dir / "p.ixa", project(R"("pages":[{"id":"a","nodes":[)" +
                                                     rectangle(0, 0, 50, 50, "#ff0000") + "," +
                                                     rectangle(50, 0, 50, 50, "#0000ff") + "]}]"));
  // The cover already has the maximum width, so the scale is 1 and points in the project equal
  // points in the context.
  Outcome outcome = ask(file, {100, 100});
  ASSERT_TRUE(outcome.reply);
  ASSERT_EQ(outcome.reply->contextSize, (ThumbnailSize{100, 50}));
  struct Case {
    const char* name;
    int pixels;
    double preScale;
  };
  // A two-pixel bitmap whose matrix is still the identity must be scaled by
  // the action; one already scaled by 2 must not be scaled again.
  const Case cases[] = {{"1x", 1, 1}, {"2x, identity", 2, 1}, {"2x, pre-scaled", 2, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // At two pixels per point the bitmap is 200 by 100. Without scaling, the drawing would fill
    // only the top-left 100 by 50 and leave the lower right corner transparent. Scaled twice, the
    // red half would reach x = 200 and cover the blue samples.
    Bitmap bitmap = drawn(*outcome.reply, c.pixels, c.preScale);
    EXPECT_EQ(bitmap.at(2, bitmap.height / 2), kRed);
    // The samples stay three pixels away from the middle and at least one from the edges, where
    // smoothing could mix colours. For 200 by 100 this one is at 97, 98.
    EXPECT_EQ(bitmap.at(bitmap.width / 2 - 3, bitmap.height - 2), kRed);
    EXPECT_EQ(bitmap.at(bitmap.width / 2 + 3, 1), kBlue);
    EXPECT_EQ(bitmap.at(bitmap.width - 2, bitmap.height - 2), kBlue);
  }
}

TEST(ZorlaThumbnailProvider, clearsToWhiteBehindACoverWithoutABackground) {
  // The frame has no paint of its own; only its top-left quarter is covered.
  TempFolder dir;
  // The red rectangle is a sibling after the frame and not its child, yet it shows, because the
  // cover takes in what lies within the frame's area.
  const auto file = writeFile(dir / "p.ixa", project(R"("fileCover":{"pageId":"a","frameId":"f"},"pages":[
      {"id":"a","nodes":[{"id":"f","type":"frame","x":0,"y":0,"width":100,"height":100},)" +
                                                     rectangle(0, 0, 50, 50, "#ff0000") + "]}]"));
  Outcome outcome = ask(file, {100, 100});
  ASSERT_TRUE(outcome.reply);
  Bitmap bitmap = drawn(*outcome.reply, 1, 1);
  EXPECT_EQ(bitmap.at(10, 10), kRed);
  // The bitmap started transparent, so opaque white proves that the action cleared it before
  // drawing.
  EXPECT_EQ(bitmap.at(90, 90), kWhite);
  EXPECT_EQ(bitmap.at(90, 10), kWhite);
}

std::pair<int, int> pngSize(const std::string& png) {
  // Width and height are the big-endian words at bytes 16 and 20 of the IHDR chunk.
  auto word = [&](std::size_t at) {
    // Bytes pass through uint8_t because char may be signed, and a byte over 127 would otherwise
    // spread its sign over the word.
    return (std::uint8_t(png[at]) << 24) | (std::uint8_t(png[at + 1]) << 16) | (std::uint8_t(png[at + 2]) << 8) |
           std::uint8_t(png[at + 3]);
  };
  // The check comes before any reading: the height word ends at byte 23, so 24 bytes are needed.
  // The letters PNG start at byte 1 of the signature. Anything else gives 0 by 0, which no test
  // expects.
  if (png.size() < 24 || png.compare(1, 3, "PNG") != 0) return {0, 0};
  return {int(word(16)), int(word(20))};
}

TEST(ZorlaThumbnailer, writesAPngWhoseLongerSideIsTheRequestedSize) {
  TempFolder dir;
  const auto wide = writeFile(dir / "wide.ixa", project(R"("pages":[{"id":"a","nodes":[)" +
                                                        rectangle(0, 0, 1000, 500, "#ff0000") + "]}]"));
  const auto tall = writeFile(dir / "tall.ixa", project(R"("pages":[{"id":"a","nodes":[)" +
                                                        rectangle(0, 0, 30, 90, "#ff0000") + "]}]"));
  struct Case {
    std::filesystem::path file;
    const char* size;
    std::pair<int, int> pixels;
  };
  // The tall cover of 30 by 90 at 128 gives 30 * 128 / 90 = 42.67, rounded to 43. At size 1 the
  // wide cover would be half a pixel high and is raised to 1.
  const Case cases[] = {{wide, "256", {256, 128}}, {tall, "128", {43, 128}}, {wide, "1", {1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string() + " " + c.size);
    // All cases write to the same name, so the later runs also show that an earlier thumbnail is
    // replaced.
    const auto out = dir / "out.png";
    auto run = testing::runProgram({ZORLA_THUMBNAILER_PROGRAM, "-s", c.size, c.file.string(), out.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(pngSize(testing::readFile(out)), c.pixels);
    // Thumbnails are private to their user, as the thumbnail cache wants.
    struct stat info {};
    ASSERT_EQ(::stat(out.c_str(), &info), 0);
    // The mode is compared exactly, so read access for group or others fails the test.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST(ZorlaThumbnailer, refusesAnOutputThatIsTheInput) {
  TempFolder dir;
  const std::string bytes = project(R"("pages":[{"id":"a","nodes":[)" + rectangle(0, 0, 10, 10, "#ff0000") + "]}]");
  const auto file = writeFile(dir / "same.ixa", bytes);
  std::filesystem::create_symlink(file, dir / "link.png");
  // The input is named once directly and once through a link, so comparing the path text alone
  // would not be enough.
  for (const auto& output : {file, dir / "link.png"}) {
    auto run = testing::runProgram({ZORLA_THUMBNAILER_PROGRAM, "-s", "64", file.string(), output.string()});
    EXPECT_EQ(run.status, 1);
    // The message shows the output as it was given, not the file the link leads to.
    EXPECT_EQ(run.err,
              "zorla-thumbnailer: " + output.string() + ": the output is the input file; nothing was written\n");
    EXPECT_EQ(testing::readFile(file), bytes);
  }
  // Checked after the loop, since the link could be replaced by a new file while its target stays
  // intact.
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.png"));
}

TEST(ZorlaThumbnailer, refusesBadArgumentsAndFilesWithoutACover) {
  TempFolder dir;
  const auto good = writeFile(dir / "good.ixa", project(R"("pages":[{"id":"a","nodes":[)" +
                                                        rectangle(0, 0, 10, 10, "#ff0000") + "]}]"));
  const auto empty = writeFile(dir / "empty.ixa", project(R"("pages":[])"));
  const std::string out = (dir / "out.png").string();
  const std::string program = ZORLA_THUMBNAILER_PROGRAM;
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  // Status 2 stands for bad arguments: no size, one outside the range at either end, trailing
  // letters, a negative number, a missing output or an unknown option. Status 1 means that the
  // arguments were fine but no thumbnail could be made.
  const Case cases[] = {
      {{program, good.string(), out}, 2},
      {{program, "-s", "0", good.string(), out}, 2},
      {{program, "-s", "4097", good.string(), out}, 2},
      {{program, "-s", "12px", good.string(), out}, 2},
      {{program, "-s", "-5", good.string(), out}, 2},
      {{program, "-s", "64", good.string()}, 2},
      {{program, "-s", "64", "-x", good.string(), out}, 2},
      {{program, "-s", "64", empty.string(), out}, 1},
      {{program, "-s", "64", (dir / "missing.ixa").string(), out}, 1},
  };
  for (const Case& c : cases) {
    auto run = testing::runProgram(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Each failure has to explain itself on standard error, whatever the status.
    EXPECT_NE(run.err, "");
    // The output name is the same throughout and never created beforehand, so a file left by one
    // failed run would be found here.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace zorla
