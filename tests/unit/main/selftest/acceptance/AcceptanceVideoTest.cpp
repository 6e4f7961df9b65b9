// The video group over a played page and fake decoded frames: the header
// rules of the two saved files, the moved-samples count and duration rule of
// the MP4's frames, what a decoder that fails says, and the WebM read back.
#include <gtest/gtest.h>

#include <fstream>

#include "main/window/DocumentWindow.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::SmokeRunFixture;

// Runs the video group against a fake page and a fake decoder, and judges it by exit status,
// recorded checks and failure text. A test builds a `VideoRun`, changes its files, page reply or
// decoder answer, and then calls `play`. The group checks the MP4's header, has two frames decoded
// on the worker, compares them, and then turns to the WebM. A failing step ends the run with its
// own text, so the number of recorded checks shows how far it got.
constexpr int kSide = VideoFrames::kSide;
using Frame = std::vector<std::uint8_t>;

// Opaque black with an opaque red square of `size` at column `x`, row 20.
Frame card(int x, int size = 8) {
  Frame f(std::size_t(kSide) * kSide * 4, 0);
  // Every fourth byte is alpha; setting it here makes the whole frame opaque, so two cards never
  // differ in it.
  for (std::size_t i = 3; i < f.size(); i += 4) f[i] = 255;
  for (int row = 20; row < 20 + size; ++row) {
    // Only the first byte of a pixel is set, so a moved square changes one sample per pixel.
    // Columns 10 to 17 and 30 to 37 do not overlap, which gives 64 + 64 = 128 changed samples.
    for (int column = x; column < x + size; ++column) f[(std::size_t(row) * kSide + column) * 4] = 255;
  }
  return f;
}

// `frame` with its first `count` bytes moved by `step`, away from the nearer end.
Frame raised(Frame frame, int count, int step) {
  // Moving down from values above 127 and up from the others keeps a byte from wrapping for steps
  // up to 128, so the difference is exactly `step`. With 25, a black sample goes from 0 to 25 and
  // alpha from 255 to 230.
  for (int i = 0; i < count; ++i) frame[i] = std::uint8_t(frame[i] > 127 ? frame[i] - step : frame[i] + step);
  return frame;
}

// Zero bytes except for the type mark at offset 4. The result has the requested length only from a
// size of 8 up; below 4 the replace throws.
std::string isoFile(std::size_t size) {
  std::string bytes(size, '\0');
  bytes.replace(4, 4, "ftyp");
  return bytes;
}

// Kept as a string of its own, because letters written straight after the last escape could be
// read as more hex digits, such as the "da" of "data".
const std::string kEbml = "\x1A\x45\xDF\xA3";

// The video group over a page that saves `mp4` and `webm` when asked and
// answers the WebM read-back with `webmReply`; the worker runs when idle
// unless held.
struct VideoRun : SmokeRunFixture {
  // The callbacks capture `this`, so a run must stay at the address where it was built. They read
  // the files and the reply when a script arrives, which lets a test change those members after
  // construction.
  VideoRun() : SmokeRunFixture({"zorla", "--acceptance-smoke-test"}), variable("ZORLA_ACCEPTANCE", "video") {
    f.videoFrames.answer = VideoFrameSample{card(10), card(30), 1.0};
    // Tells the page loop whether a job ran. While the worker is held, this returns false before
    // touching the queue, so the decoding job stays there.
    pages.extraStep = [this] { return !holdWorker && f.background.runNext(); };
    pages.extraScript = [this](const auto&, const std::string& body, PageCompletion& done) {
      auto answer = [&](json::Value v) { done(PageResult(std::optional<json::Value>(std::move(v)))); };
      auto save = [&](const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the page answers.
        std::ofstream(*f.run->hooks().smokeSaveDirectory / name, std::ios::binary) << bytes;
        answer(true);
      };
      if (body.find("__studioDocument(") != std::string::npos ||
          body.find("__studioCommand('select-all')") != std::string::npos) {
        answer(true);
      } else if (body.find("pick('Animation export format',\"mp4\")") != std::string::npos) {
        save("Animated.mp4", mp4);
      } else if (body.find("pick('Animation export format',\"webm\")") != std::string::npos) {
        save("Animated.webm", webm);
      } else if (body.find("type:'video/webm'") != std::string::npos) {
        webmScripts.push_back(body);
        answer(webmReply);
      } else {
        // The script is not one of the video group's, so `done` stays uncalled and false says that
        // nobody has answered yet.
        return false;
      }
      return true;
    };
  }

  // Set the files, the reply and the decoder's answer before this call, since the run is played
  // through here.
  void play() {
    launch();
    pages.run(20s);
  }
  const std::vector<std::string>& checks() { return f.run->hooks().smokeChecks; }

  EnvGuard variable;
  std::string mp4 = isoFile(300);
  // Four bytes of magic and 96 of filler give the 100 bytes named in the check's text.
  std::string webm = kEbml + std::string(96, 'w');
  json::Value webmReply = json::Object{{"w", 500}, {"h", 160}, {"d", 1}};
  bool holdWorker = false;
  std::vector<std::string> webmScripts;
};

TEST(AcceptanceVideoTest, passingRunRecordsFourChecksWithCountsAndDecodesOnTheWorker) {
  VideoRun run;
  run.play();
  ASSERT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
  EXPECT_EQ(run.checks(), (std::vector<std::string>{
                              "MP4 animation export saves natively with an ISO media header (300 bytes)",
                              "AVFoundation decodes the MP4 and its frames show the layer moving (128 changed samples)",
                              "WebM animation export saves natively with an EBML header (100 bytes)",
                              "this WebKit decodes the WebM it recorded",
                          }));
  ASSERT_EQ(run.f.videoFrames.calls.size(), 1u);
  const auto& call = run.f.videoFrames.calls[0];
  EXPECT_EQ(call.file.filename(), "Animated.mp4");
  EXPECT_DOUBLE_EQ(call.first, 0.05);
  EXPECT_DOUBLE_EQ(call.second, 0.9) << "0.1 s before the end";
  ASSERT_EQ(run.webmScripts.size(), 1u);
  // The magic and the first two filler bytes, 1A 45 DF A3 77 77, encode to GkXfo3d3, so this
  // prefix shows that the page received the file's real content.
  EXPECT_NE(run.webmScripts[0].find("atob(\"GkXfo3d3"), std::string::npos) << "the saved bytes, as Base64";

  VideoRun held;
  held.holdWorker = true;
  held.play();
  // The run neither passes nor fails here: it is still waiting for the frames when `play` returns.
  EXPECT_EQ(held.f.app.exitStatus, std::nullopt);
  EXPECT_EQ(held.checks().size(), 1u) << "nothing decoded until the worker runs";
  EXPECT_TRUE(held.f.videoFrames.calls.empty());
}

TEST(AcceptanceVideoTest, framesMustDifferInMoreThanFortySamplesOverMoreThanFourTenthsOfASecond) {
  struct Case {
    const char* what;
    Frame first, second;
    double duration;
    std::size_t changed;
    bool passes;
    double secondAt;
  };
  // A sample counts as changed from a difference of 25, and 41 such samples are needed. Moving the
  // square by four columns leaves half of it overlapped: 4 * 8 old and 4 * 8 new pixels make 64.
  // The durations show that the limit itself, 0.4 s, fails even with 128 changed samples.
  const Case cases[] = {
      {"moved", card(10), card(30), 1.0, 128, true, 0.9},
      {"identical", card(10), card(10), 1.0, 0, false, 0.9},
      {"overlapping by half", card(10), card(14), 1.0, 64, true, 0.9},
      {"41 samples", card(10), raised(card(10), 41, 25), 1.0, 41, true, 0.9},
      {"40 samples", card(10), raised(card(10), 40, 25), 1.0, 40, false, 0.9},
      {"a step of 24 is no change", card(10), raised(card(10), 500, 24), 1.0, 0, false, 0.9},
      {"0.4 s", card(10), card(30), 0.4, 128, false, 0.3},
      {"0.45 s", card(10), card(30), 0.45, 128, true, 0.35},
      {"no duration", card(10), card(30), 0.0, 128, false, 0.3},
  };
  for (const auto& c : cases) {
    VideoRun run;
    run.f.videoFrames.answer = VideoFrameSample{c.first, c.second, c.duration};
    run.play();
    std::string label = "AVFoundation decodes the MP4 and its frames show the layer moving (" +
                        std::to_string(c.changed) + " changed samples)";
    if (c.passes) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << c.what << ": " << run.f.app.errors;
      ASSERT_GE(run.checks().size(), 2u) << c.what;
      EXPECT_EQ(run.checks()[1], label) << c.what;
    } else {
      // The count is part of the failure text too, so a case that fails on duration still reports
      // its 128 samples.
      EXPECT_EQ(run.failure(), "Native smoke failed: " + label + "\n") << c.what;
    }
    ASSERT_EQ(run.f.videoFrames.calls.size(), 1u) << c.what;
    // The second time is the larger of 0.3 and the duration less 0.1: 0.45 gives 0.35, while a
    // duration of 0 gives 0.3.
    EXPECT_NEAR(run.f.videoFrames.calls[0].second, c.secondAt, 1e-9) << c.what << ": never before 0.3 s";
  }
}

TEST(AcceptanceVideoTest, mp4NeedsMoreThanTwoHundredBytesWithFtypAtOffsetFour) {
  struct Case {
    std::string bytes;
    bool passes;
  };
  std::string moof = isoFile(300);
  moof.replace(4, 4, "moof");
  // 201 and 200 bytes lie on either side of the size limit. The third file is long enough but has
  // the wrong mark, and the last has the right letters at offset 0 in only four bytes.
  const Case cases[] = {{isoFile(201), true}, {isoFile(200), false}, {moof, false}, {"ftyp", false}};
  for (const auto& c : cases) {
    VideoRun run;
    run.mp4 = c.bytes;
    run.play();
    std::string label =
        "MP4 animation export saves natively with an ISO media header (" + std::to_string(c.bytes.size()) + " bytes)";
    if (c.passes) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
    } else {
      EXPECT_EQ(run.failure(), "Native smoke failed: " + label + "\n");
      EXPECT_TRUE(run.f.videoFrames.calls.empty()) << "not decoded";
    }
  }
}

TEST(AcceptanceVideoTest, decoderFailuresEndTheRunWithTheirOwnTexts) {
  struct Case {
    const char* what;
    Result<VideoFrameSample> answer;
    std::string failure;
  };
  const Error unreadable = Error::own("Could not determine type of stream.", 4);
  // Only the first case carries the decoder's own error text. The last frame is one pixel, four
  // bytes, short, and has to be refused before any samples are counted.
  const Case cases[] = {
      {"no stream", unreadable, "MP4 has no video track: " + unreadable.localizedDescription()},
      {"first frame missing", VideoFrameSample{std::nullopt, card(30), 1.0},
       "AVFoundation could not decode the MP4 frames"},
      {"second frame missing", VideoFrameSample{card(10), std::nullopt, 1.0},
       "AVFoundation could not decode the MP4 frames"},
      {"a frame not 64 by 64", VideoFrameSample{card(10), Frame(kSide * kSide * 4 - 4, 0), 1.0},
       "MP4 frame comparison"},
  };
  for (const auto& c : cases) {
    VideoRun run;
    run.f.videoFrames.answer = c.answer;
    run.play();
    EXPECT_EQ(run.failure(), "Native smoke failed: " + c.failure + "\n") << c.what;
    EXPECT_EQ(run.checks().size(), 1u) << c.what << ": only the header check";
  }

  VideoRun bare;
  // The service is removed after construction and before `play`, so the run itself meets the
  // missing decoder.
  bare.f.studio->services().videoFrames = nullptr;
  bare.play();
  EXPECT_EQ(bare.failure(), "Native smoke failed: video decoding is not available\n");
}

TEST(AcceptanceVideoTest, webmNeedsItsMagicThenAPositiveWidthFromThePage) {
  struct Case {
    const char* what;
    std::string bytes;
    json::Value reply;
    std::string failure;
  };
  const std::string header = "WebM animation export saves natively with an EBML header (";
  // The header is judged before the page's reply: the file without magic fails on its header
  // although the reply has a good width. A width of 1.5 is refused like 0, so being positive is
  // not enough.
  const Case cases[] = {
      {"four bytes of magic, no metadata", kEbml, json::Object{{"error", "no metadata"}},
       "this WebKit decodes the WebM it recorded"},
      {"zero width", kEbml + "data", json::Object{{"w", 0}, {"h", 0}}, "this WebKit decodes the WebM it recorded"},
      {"fractional width", kEbml + "data", json::Object{{"w", 1.5}}, "this WebKit decodes the WebM it recorded"},
      {"not an object", kEbml + "data", json::Value(true), "this WebKit decodes the WebM it recorded"},
      {"no magic", "\x1A\x45\xDF" + std::string(97, 'w'), json::Object{{"w", 500}}, header + "100 bytes)"},
      {"decoded", kEbml, json::Object{{"w", 500}, {"h", 160}, {"d", 1.0}}, ""},
  };
  for (const auto& c : cases) {
    VideoRun run;
    run.webm = c.bytes;
    run.webmReply = c.reply;
    run.play();
    if (c.failure.empty()) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << c.what << ": " << run.f.app.errors;
      // Index 2 follows the two MP4 checks. Four bytes pass, so unlike the MP4 this file has no
      // minimum size beyond its magic.
      EXPECT_EQ(run.checks().at(2), header + "4 bytes)") << c.what << ": any length";
    } else {
      EXPECT_EQ(run.failure(), "Native smoke failed: " + c.failure + "\n") << c.what;
    }
  }
}

}  // namespace
}  // namespace zorla
