// The shader, code and painter groups over a played page: what each reply
// and each saved picture makes of the run, the GPU process note written once
// when the view draws WebGL in no GPU process of its own, that process
// signalled when it does, and the projects the code groups save and read.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "main/window/DocumentWindow.h"
#include "projectmodel/Base64.h"
#include "projectmodel/render/ImageEncoder.h"
#include "tests/unit/main/selftest/SmokeRunFixture.h"

namespace zorla {
namespace {

using namespace std::chrono_literals;
using testing::EnvGuard;
using testing::SmokeRunFixture;

using Colour = std::array<std::uint8_t, 3>;
constexpr Colour kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0},
    kMagenta{255, 0, 255};
constexpr std::string_view kGpuNote = "GPU process identity unavailable: real GPU kill skipped\n";

// A small canvas for making the pictures that the page is said to have saved, four bytes a pixel
// and fully opaque. Rectangles are not clipped, so each has to lie inside the picture.
struct Picture {
  ImageEncoder::Rgba image;
  Picture(int width, int height, Colour background) : image{width, height, {}} {
    image.pixels.resize(std::size_t(width) * height * 4);
    fill(0, 0, width, height, background);
  }
  // Returns the picture itself so that fills can be chained. A later fill paints over an earlier
  // one, which is how a border ends up on top of its box.
  Picture& fill(int x, int y, int w, int h, Colour c) {
    for (int row = y; row < y + h; ++row) {
      for (int column = x; column < x + w; ++column) {
        auto* p = &image.pixels[(std::size_t(row) * image.width + column) * 4];
        p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
      }
    }
    return *this;
  }
  // Takes the encoder's result without a check, so a picture that could not be encoded must not be
  // asked for.
  std::string png() const { return *ImageEncoder::png(image); }
};

// Four quarters in the given colours: top left, top right, bottom left, bottom right.
std::string quarters(Colour tl, Colour tr, Colour bl, Colour br) {
  // The whole 120 by 80 picture starts in the top left colour, and the other three 60 by 40
  // quarters are painted over it.
  return Picture(120, 80, tl).fill(60, 0, 60, 40, tr).fill(0, 40, 60, 40, bl).fill(60, 40, 60, 40, br).png();
}

// A saved project whose "accept-rect" carries `paint` (none when empty).
std::string savedProject(std::optional<json::Object> paint) {
  json::Object node{{"id", "accept-rect"}, {"type", "code"}};
  // A solid paint stands before the given one, so code that simply took the node's first paint
  // would find no image there.
  if (paint) node["paints"] = json::Array{json::Object{{"id", "other"}, {"type", "solid"}}, *paint};
  // The node "x" comes first for the same reason: the code layer has to be found by its id.
  json::Object page{{"id", "p"}, {"nodes", json::Array{json::Object{{"id", "x"}}, node}}};
  return json::serialize(json::Object{{"pages", json::Array{page}}});
}

json::Object imagePaint(const std::string& png) {
  return {{"type", "image"}, {"image", "data:image/png;base64," + Base64::encode(png)}};
}

// The groups over a page whose replies and saved pictures the test sets.
struct SandboxRun : SmokeRunFixture {
  explicit SandboxRun(std::string groups)
      : SmokeRunFixture({"zorla", "--acceptance-smoke-test"}), variable("ZORLA_ACCEPTANCE", std::move(groups)) {
    // Stands in for the studio page. A script is recognised by a fragment of its text and the
    // first matching branch answers it, so changing the wording of a group's script means changing
    // the fragment here. False leaves a script unclaimed.
    pages.extraScript = [this](const auto& w, const std::string& body, PageCompletion& done) {
      auto answer = [&](json::Value v) { done(PageResult(std::optional<json::Value>(std::move(v)))); };
      auto has = [&](std::string_view text) { return body.find(text) != std::string::npos; };
      if (has("window.__zorlaGlHook") || has("__studioDocument(") || has("'dialog closed'") ||
          has("'dialog closes after preview'") || has("window.__gpu=[]")) {
        answer(true);
      } else if (has("'shader raster on canvas'")) {
        // `gl` is the part of this reply that a test changes; the picture link is only the start
        // of a PNG data URL.
        answer(json::Object{{"gl", gl}, {"renderer", "WebGL 1.0"}, {"href", "data:image/png;base64,iVBOR"}});
      } else if (has("'guest ran'")) {
        answer(runReply);
      } else if (has("await new Promise(z=>setTimeout(z,150));return true;")) {
        answer(true);
      } else if (has("__studioCommand('export')")) {
        // The picture is on disk before the export script is answered. `exported` may hold bytes
        // that are no PNG, which is how the decoding failure is provoked.
        std::ofstream(*f.run->hooks().smokeSaveDirectory / "Shaded.png", std::ios::binary) << exported;
        answer(true);
      } else if (has("ext.loseContext()")) {
        answer(lossReply);
      } else if (has("'GPU context restored'")) {
        answer(gpuReply);
      } else if (body == "return await window.__studioSave();") {
        // Notes which file the window is bound to at the moment of saving, then writes the test's
        // project there in place of a real save. The group thus reads back exactly what the test
        // prepared.
        boundFiles.push_back(*w->session().file);
        std::ofstream(*w->session().file, std::ios::binary) << project;
        answer(true);
      } else {
        return false;
      }
      return true;
    };
  }

  // Launched, with the run's window held so its web view outlives the run.
  void start() {
    launch();
    // A run that succeeds closes its windows, and the studio then no longer lists them. This
    // shared pointer keeps the window alive for the checks made afterwards.
    held = f.studio->documents().front();
  }
  void play() {
    start();
    pages.run(30s);
  }
  // Usable only after start(), since `held` is empty until then.
  FakeWebPort& web() { return f.webOf(*held); }
  const std::vector<std::string>& checks() { return f.run->hooks().smokeChecks; }

  EnvGuard variable;
  bool gl = true;
  // The corner colours that the shader group accepts: red, green, blue, white.
  std::string exported = quarters(kRed, kGreen, kBlue, kWhite);
  json::Value lossReply = json::Object{{"lost", true}, {"same", true}};
  json::Value gpuReply = "lost restored";
  // The report that the code group accepts. No frame existed before Run, the first probe is the
  // frame's origin, which is "null" for a sandboxed frame without same-origin rights, and the last
  // is the type of fetch, "undefined" once it is removed.
  json::Value runReply =
      json::Object{{"framesBefore", 0}, {"probe", json::Array{"null", "null", "undefined"}}, {"sandbox", "allow-scripts"}};
  std::string project;
  std::vector<std::filesystem::path> boundFiles;
  std::shared_ptr<DocumentWindow> held;
};

// The fake view names no GPU process unless told to, so the kill is left out: four checks instead
// of five, the note once, and still exit status 0.
TEST(AcceptanceSandboxesTest, shaderGroupWithoutAGpuProcessRecordsFourChecksAndItsNoteOnce) {
  SandboxRun run("shader");
  run.play();
  ASSERT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
  EXPECT_EQ(run.checks(), (std::vector<std::string>{"real WebGL context drives the shader paint in WKWebView",
                                                    "exported shader pixels land at the right corners in WebKit",
                                                    "context loss in WKWebView drops to the static fallback",
                                                    "context restore repaints identical shader pixels"}));
  // The whole error text is compared, so a note written twice or any further line would fail the
  // test.
  EXPECT_EQ(run.f.app.errors, "acceptance group: shader\n" + std::string(kGpuNote));
  EXPECT_TRUE(run.web().gpuSignals.empty());
}

TEST(AcceptanceSandboxesTest, shaderGroupKillsTheViewsGpuProcessAndWantsOneLossAndOneRestore) {
  // Ends with an open bracket because the group adds the page's reply and a closing bracket, in
  // the passing check as well as in the failure.
  const std::string label = "a killed GPU process loses the WebGL context and the shader repaints in the same renderer (";
  struct Case {
    json::Value reply;
    std::string failure;
  };
  // Just one loss followed by one restore passes. A repeated pair means that the context was lost
  // again, a lone "restored" that no loss was seen, and a null reply leaves the brackets empty.
  const Case cases[] = {
      {"lost restored", ""},
      {"lost restored lost restored", label + "lost restored lost restored)"},
      {"restored", label + "restored)"},
      {nullptr, label + ")"},
  };
  for (const auto& c : cases) {
    SandboxRun run("shader");
    run.gpuReply = c.reply;
    // Start and run are kept apart here because the process id can be set only once the window
    // exists, and has to be there before the group asks for it.
    run.start();
    run.web().gpuProcessId = 77;
    run.pages.run(30s);
    // One signal in each case, sent before the reply is judged, so the failing cases show it too.
    EXPECT_EQ(run.web().gpuSignals, (std::vector<std::pair<int, int>>{{77, SIGKILL}}));
    EXPECT_EQ(run.f.app.errors.find("GPU process identity"), std::string::npos) << "no note when it ran";
    if (c.failure.empty()) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
      ASSERT_EQ(run.checks().size(), 5u);
      EXPECT_EQ(run.checks().back(), label + "lost restored)");
    } else {
      EXPECT_EQ(run.failure(), "Native smoke failed: " + c.failure + "\n");
    }
  }
}

TEST(AcceptanceSandboxesTest, shaderGroupEndsAtTheFirstCheckThatMisses) {
  const std::string corners = "exported shader pixels land at the right corners in WebKit";
  struct Case {
    const char* name;
    std::function<void(SandboxRun&)> change;
    std::string failure;
  };
  // Each case spoils one thing and names the check that should catch it. The turned picture holds
  // the right four colours rotated by 180 degrees, so finding the colours somewhere is not enough.
  // Bytes that cannot be decoded fail under a message of their own, before the corners are looked
  // at.
  const Case cases[] = {
      {"a page without WebGL", [](SandboxRun& r) { r.gl = false; },
       "real WebGL context drives the shader paint in WKWebView"},
      {"top right not green", [](SandboxRun& r) { r.exported = quarters(kRed, kRed, kBlue, kWhite); }, corners},
      {"bottom right not white", [](SandboxRun& r) { r.exported = quarters(kRed, kGreen, kBlue, kBlack); }, corners},
      {"corners turned round", [](SandboxRun& r) { r.exported = quarters(kWhite, kBlue, kGreen, kRed); }, corners},
      {"no picture", [](SandboxRun& r) { r.exported = "not a png"; }, "shader PNG decode"},
      {"no fallback", [](SandboxRun& r) { r.lossReply = json::Object{{"lost", false}, {"same", true}}; },
       "context loss in WKWebView drops to the static fallback"},
      {"other pixels after restore", [](SandboxRun& r) { r.lossReply = json::Object{{"lost", true}, {"same", false}}; },
       "context restore repaints identical shader pixels"},
  };
  for (const auto& c : cases) {
    SandboxRun run("shader");
    c.change(run);
    run.play();
    EXPECT_EQ(run.failure(), "Native smoke failed: " + c.failure + "\n") << c.name;
  }
}

// 640 by 400, the layer at twice its size: green with the blue box at 10, 10.
Picture codePicture() { return Picture(640, 400, kGreen).fill(20, 20, 120, 120, kBlue); }

TEST(AcceptanceSandboxesTest, codeGroupChecksTheRunReportAndThePreviewSavedInItsProject) {
  struct Case {
    const char* name;
    std::function<void(SandboxRun&)> change;
    std::string failure;
  };
  // The second case saves the picture at 320 by 200, with the box at half the size, and still
  // passes: the places looked at follow the picture's size. A report that is plain text instead of
  // an object fails the first check, and a data URL without base64 counts as a missing preview.
  const Case cases[] = {
      {"as it should be", [](SandboxRun&) {}, ""},
      {"same picture at layer size",
       [](SandboxRun& r) { r.project = savedProject(imagePaint(Picture(320, 200, kGreen).fill(10, 10, 60, 60, kBlue).png())); },
       ""},
      {"a guest before Run", [](SandboxRun& r) { r.runReply.as_object()["framesBefore"] = 1; },
       "code source stays inert until explicit Run"},
      {"no report", [](SandboxRun& r) { r.runReply = "ran"; }, "code source stays inert until explicit Run"},
      {"fetch left in the guest",
       [](SandboxRun& r) { r.runReply.as_object()["probe"] = json::Array{"null", "null", "function"}; },
       "code runs in an opaque WKWebView frame with fetch removed"},
      {"a real origin",
       [](SandboxRun& r) {
         // A real origin in the first probe means that the frame is not opaque, which fails the
         // check even though fetch is gone.
         r.runReply.as_object()["probe"] = json::Array{"http://127.0.0.1:51981", "null", "undefined"};
       },
       "code runs in an opaque WKWebView frame with fetch removed"},
      {"no preview paint", [](SandboxRun& r) { r.project = savedProject(std::nullopt); },
       "code preview missing from saved project"},
      {"preview not base64",
       [](SandboxRun& r) { r.project = savedProject(json::Object{{"type", "image"}, {"image", "data:image/png,%%"}}); },
       "code preview missing from saved project"},
      {"box missing", [](SandboxRun& r) { r.project = savedProject(imagePaint(Picture(640, 400, kGreen).png())); },
       "code layer preview captured in WebKit holds the real rendered pixels"},
  };
  for (const auto& c : cases) {
    SandboxRun run("code");
    // The good project is set first, so a case replaces it only when the project is what it tests.
    run.project = savedProject(imagePaint(codePicture().png()));
    c.change(run);
    run.play();
    if (c.failure.empty()) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << c.name << ": " << run.f.app.errors;
      EXPECT_EQ(run.checks().size(), 3u) << c.name;
      // One save during the group, into the file the window was bound to for it.
      ASSERT_EQ(run.boundFiles.size(), 1u);
      EXPECT_EQ(run.boundFiles[0].filename(), "Code.ixa");
    } else {
      EXPECT_EQ(run.failure(), "Native smoke failed: " + c.failure + "\n") << c.name;
    }
  }
}

// The painter's picture at twice the layer size: green, the blue box with its
// red top border, the magenta canvas and `textRows` rows of black glyph ink.
Picture painterPicture(int textRows) {
  Picture p(640, 400, kGreen);
  // At twice the layer size the box at 20, 20 is the layer's 10, 10, its 12 red rows are a 6 pixel
  // border, and the canvas at 480, 40 is the layer's 240, 20. The red is painted after the blue so
  // that it covers the top of the box.
  p.fill(20, 20, 120, 120, kBlue).fill(20, 20, 120, 12, kRed).fill(480, 40, 80, 80, kMagenta);
  if (textRows > 0) p.fill(200, 200, 200, textRows, kBlack);
  return p;
}

TEST(AcceptanceSandboxesTest, painterGroupRefusesTheGuestCanvasInEveryFrameAndCountsDarkSamples) {
  struct Case {
    const char* name;
    std::string picture;
    std::string failure;
  };
  const std::string colours = "the DOM painter draws background, box, per-side border and canvas pixels in WebKit";
  // Every second pixel is sampled in both directions: 200 by 30 black pixels give 6000 / 4 = 1500
  // dark samples, and 200 by 4 give 800 / 4 = 200. Exactly 200 still fails, so the count has to be
  // higher. The last two pictures have no text either, yet fail on the colours, because that check
  // comes first.
  const Case cases[] = {
      {"painted", painterPicture(30).png(), ""},
      {"boxes but no text", painterPicture(0).png(), "the DOM painter draws real text glyphs (0 dark samples)"},
      {"two hundred samples are not enough", painterPicture(4).png(), "the DOM painter draws real text glyphs (200 dark samples)"},
      {"no border", Picture(640, 400, kGreen).fill(20, 20, 120, 120, kBlue).fill(480, 40, 80, 80, kMagenta).png(),
       colours},
      {"no canvas pixels", Picture(640, 400, kGreen).fill(20, 20, 120, 120, kBlue).fill(20, 20, 120, 12, kRed).png(),
       colours},
  };
  for (const auto& c : cases) {
    SandboxRun run("painter");
    run.project = savedProject(imagePaint(c.picture));
    run.play();
    const auto& scripts = run.web().userScripts;
    ASSERT_EQ(scripts.size(), 1u) << c.name;
    // The pair holds the script and whether it goes into subframes too. The guest runs in a
    // subframe, so a script for the top frame alone would not reach it.
    EXPECT_TRUE(scripts[0].second) << "in every frame";
    EXPECT_NE(scripts[0].first.find("if(window.top===window)return;"), std::string::npos) << "the top frame left alone";
    if (c.failure.empty()) {
      EXPECT_EQ(run.f.app.exitStatus, 0) << run.f.app.errors;
      // The sample count is part of the check's text, so a change in how the picture is sampled
      // shows up here.
      EXPECT_EQ(run.checks(), (std::vector<std::string>{colours, "the DOM painter draws real text glyphs (1500 dark samples)"}));
      ASSERT_EQ(run.boundFiles.size(), 1u);
      EXPECT_EQ(run.boundFiles[0].filename(), "Painter.ixa");
    } else {
      EXPECT_EQ(run.failure(), "Native smoke failed: " + c.failure + "\n") << c.name;
    }
  }
}

}  // namespace
}  // namespace zorla
