// Drives the real application through font changes while a project that
// uses families nobody has stays open: a font registered for the process,
// then font files copied into the user font folder (made during the run),
// each undone again. The page's missing-font control must follow every
// change within 2.5 s without the project being reopened, and the page's own
// font list must agree. A text set in a family installed after the window
// opened must be drawn in it (its width leaves the fallback's), and in the
// fallback again once the family is gone. The page's PNG and SVG exports
// must draw that family too (they carry its font file), and a family that
// comes with the editor, chosen from the Font family list, likewise. Exits 0
// when it held, 3 when it did not.
//   gui_font_driver changes
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

// Before GuiDriver.h: its X11 macros (Bool) would break Boost.JSON.
#include "main/studio/Studio.h"
#include "projectmodel/Base64.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"
#include "tests/support/ProbeFont.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace fs = std::filesystem;
namespace json = zorla::json;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 45s;
// What the later integration run allows the page for each change.
constexpr auto kBudget = 2500ms;
constexpr const char* kFamily = "Qorvin Sans";
// DejaVu Sans Mono renamed: its width differs from the fallback's (DejaVu Sans).
constexpr const char* kDrawnFamily = "Qorvin Sans Mono";
constexpr const char* kProject = "Font Check";

const char* kMarker = R"(const control = document.querySelector('[aria-label="Resolve missing fonts"]');
return control ? control.title : '';)";

// The drawn width of the text set in kDrawnFamily.
const char* kWidth = R"(const drawn = document.querySelector('[data-node-id="t2"]');
const text = drawn && (drawn.tagName === 'text' ? drawn : drawn.querySelector('text'));
return text ? text.getBBox().width : -1;)";

// The inked columns of each text's rows in a picture of the page drawn at
// twice its size, as [[left, right] or null, ...]: the page's drawing starts
// at the first text's top (y 10), so "Probe" has rows 0-80 and "Probe width"
// rows 100-180. An SVG is drawn by the engine as an image, as a browser
// showing the file would: it sees only the fonts the file carries.
const char* kInk = R"(const image = new Image();
image.src = url;
await image.decode();
const canvas = document.createElement('canvas');
canvas.width = image.naturalWidth * scale;
canvas.height = image.naturalHeight * scale;
const context = canvas.getContext('2d');
context.drawImage(image, 0, 0, canvas.width, canvas.height);
const { data, width } = context.getImageData(0, 0, canvas.width, canvas.height);
return [[0, 80], [100, 180]].map(([top, bottom]) => {
  let left = Infinity;
  let right = -1;
  for (let y = top; y < Math.min(bottom, canvas.height); y++) {
    for (let x = 0; x < width; x++) {
      if (data[(y * width + x) * 4 + 3] > 128) { left = Math.min(left, x); right = Math.max(right, x); }
    }
  }
  return right < 0 ? null : [left, right];
});)";

// Chooses a family for the layer from the Font family list as a person
// would: the layer's row, then the list's option.
const char* kChoose = R"(document.querySelector(`li[data-layer-id="${layer}"]`).click();
let list = null;
for (let i = 0; i < 200 && !(list = document.querySelector('select[aria-label="Font family"]')); i++) {
  await new Promise((r) => setTimeout(r, 25));
}
list?.focus();
if (!list || ![...list.options].some((o) => o.value === family)) {
  throw new Error(`the Font family list does not offer ${family}`);
}
list.value = family;
list.dispatchEvent(new Event('change', { bubbles: true }));
return (await window.__studioState()) !== null;)";

// What an export's pictures show: the inked span of each text, by row band.
struct Ink {
  std::optional<std::pair<double, double>> probe;
  std::optional<std::pair<double, double>> width;
};

double extent(const std::optional<std::pair<double, double>>& span) {
  return span ? span->second - span->first + 1 : -1;
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path scratch() { return zorla::gui::fixtureFolder("font-fixtures"); }

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  void start() {
    if (mode_ != "changes") return finish(false, "unknown mode " + mode_);
    probe_ = zorla::testing::writeProbeFont(scratch() / "Probe.ttf");
    probeMono_ = zorla::testing::writeProbeFont(scratch() / "ProbeMono.ttf", "DejaVuSansMono.ttf");
    fs::path project = zorla::testing::writeFile(
        scratch() / "Font Check.ixa",
        std::string(R"({"format":"tessaron-ui","version":2,"id":"gui-fonts-1","name":")") + kProject +
            R"(","pages":[{"id":"page-1","name":"Page 1","nodes":[{"id":"t1","type":"text","name":"Probe",)"
            R"("x":10,"y":10,"width":300,"height":40,"text":"Probe","fontSize":24,"fontFamily":")" +
            kFamily + R"(","fill":"#000000"},{"id":"t2","type":"text","name":"Drawn","x":10,"y":60,"width":600,)"
            R"("height":40,"text":"Probe width","fontSize":24,"fontFamily":")" + kDrawnFamily + R"(","fill":"#000000"}]}]})");
    waitFor([this] { return studio().started(); }, "the application has started", [this, project] {
      studio().openFiles({project});
      waitFor([this] { return shown() != nullptr; }, "the project shows", [this] { startsMissing(); });
    });
  }

 private:
  DocumentWindow* shown() {
    for (const auto& w : studio().documents()) {
      if (w->ready() && w->state() && w->state()->name == kProject) return w.get();
    }
    return nullptr;
  }

  // Polls the control's title until it names the family (`missing`) or no
  // longer does, then reports how long that took.
  void marker(bool missing, Clock::time_point since, std::string what, std::function<void()> then) {
    shown()->web().callAsync(kMarker, {}, [this, missing, since, what, then](zorla::PageResult result) {
      if (finished_) return;
      std::string title;
      if (result && *result && (*result)->is_string()) title = std::string((*result)->get_string());
      // The title lists names after a colon, separated by commas; "Qorvin
      // Sans Mono" is not "Qorvin Sans".
      bool names = (", " + title.substr(std::min(title.find(": ") + 2, title.size())) + ",").find(
                       std::string(", ") + kFamily + ",") != std::string::npos;
      auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
      if (names == missing) {
        std::printf("%s after %lld ms (title \"%s\")\n", what.c_str(), static_cast<long long>(waited.count()),
                    title.c_str());
        if (waited > kBudget) return finish(false, what + " took longer than 2.5 s");
        return then();
      }
      if (waited > kPatience) return finish(false, "timed out waiting until " + what);
      app_.queue().after(25ms, [this, missing, since, what, then] { marker(missing, since, what, then); });
    });
  }

  // The page's own list of installed families holds the family, or not.
  void listed(bool expected, std::function<void()> then) {
    const std::string script = std::string("return (await window.desktop.fonts()).includes('") + kFamily + "');";
    shown()->web().callAsync(script, {}, [this, expected, then](zorla::PageResult result) {
      if (finished_) return;
      bool has = result && *result && (*result)->is_bool() && (*result)->get_bool();
      std::printf("desktop.fonts() %s %s\n", has ? "lists" : "does not list", kFamily);
      if (has != expected) return finish(false, expected ? "the page's font list lacks the new family"
                                                         : "the page's font list still has the removed family");
      then();
    });
  }

  zorla::FontRegistry& fonts() { return studio().services().fonts; }

  // Runs a page function in the project's window (not the first window the
  // application opened); a failed script fails the run.
  void inProject(const std::string& body, const json::Object& arguments, std::function<void(json::Value)> then) {
    shown()->web().callAsync(body, arguments, [this, then](zorla::PageResult result) {
      if (finished_) return;
      if (!result) return finish(false, "page script failed: " + zorla::pageErrorMessage(result.error()));
      then(result->value_or(json::Value(nullptr)));
    });
  }

  // Exports the page with the menu's command (`export-png` or `export-svg`)
  // through the save panel into `file`.
  void exportPage(const std::string& command, const fs::path& file, std::function<void()> then) {
    std::error_code ignored;
    fs::remove(file, ignored);
    inProject("window.__studioCommand('" + command + "');return true;", {}, [this, file, then](json::Value) {
      waitFor([] { return zorla::gui::shownFileChooser() != nullptr; }, "the save panel of " + file.filename().string(),
              [this, file, then] {
                saveAs(file, [this, file, then] {
                  waitFor([file] {
                    std::error_code ec;
                    return fs::file_size(file, ec) > 0 && !ec;
                  }, file.filename().string() + " is written", then);
                });
              });
    });
  }

  // The texts' inked spans in a picture (`url`) drawn at `scale`.
  void ink(const std::string& url, int scale, std::function<void(Ink)> then) {
    inProject(kInk, json::Object{{"url", url}, {"scale", scale}}, [this, then](json::Value value) {
      Ink found;
      const auto* spans = value.if_array();
      auto span = [&](std::size_t i) -> std::optional<std::pair<double, double>> {
        if (!spans || spans->size() <= i || !(*spans)[i].is_array()) return std::nullopt;
        const auto& pair = (*spans)[i].get_array();
        auto left = pair.size() == 2 ? json::number(pair[0]) : std::nullopt;
        auto right = pair.size() == 2 ? json::number(pair[1]) : std::nullopt;
        if (!left || !right) return std::nullopt;
        return std::pair{*left, *right};
      };
      found.probe = span(0);
      found.width = span(1);
      then(found);
    });
  }

  // The page's PNG export (drawn at twice the size) and SVG export (drawn
  // here at twice its size, as an image): their inks, once both agree. The
  // SVG must carry the font file of `embedded` (a family and its file).
  void exports(const std::string& label, const std::pair<std::string, std::string>& embedded,
               std::function<void(Ink)> then) {
    const fs::path png = scratch() / (label + ".png");
    const fs::path svg = scratch() / (label + ".svg");
    exportPage("export-png", png, [this, label, embedded, png, svg, then] {
      const std::string url = "data:image/png;base64," + zorla::Base64::encode(readAll(png));
      ink(url, 1, [this, label, embedded, svg, then](Ink drawn) {
        exportPage("export-svg", svg, [this, label, embedded, svg, drawn, then] {
          const std::string text = readAll(svg);
          if (!embedded.first.empty()) {
            const std::string rule = "font-family:&quot;" + embedded.first + "&quot;;src:url(data:font/";
            const auto at = text.find(rule);
            const auto data = at == std::string::npos ? std::string::npos : text.find(";base64,", at);
            if (data == std::string::npos || text.compare(data + 8, embedded.second.size(), embedded.second) != 0) {
              return finish(false, label + ": the SVG does not carry the font file of " + embedded.first);
            }
            std::printf("%s: the SVG carries the font file of %s\n", label.c_str(), embedded.first.c_str());
          }
          ink("data:image/svg+xml;base64," + zorla::Base64::encode(text), 2, [this, label, drawn, then](Ink shown) {
            std::printf("%s: PNG ink %.0f and %.0f px wide, SVG %.0f and %.0f\n", label.c_str(), extent(drawn.probe),
                        extent(drawn.width), extent(shown.probe), extent(shown.width));
            if (!drawn.probe || !drawn.width) return finish(false, label + ": a text is not drawn in the PNG");
            if (std::abs(extent(drawn.probe) - extent(shown.probe)) > 3 ||
                std::abs(extent(drawn.width) - extent(shown.width)) > 3) {
              return finish(false, label + ": the SVG draws the texts unlike the PNG");
            }
            then(drawn);
          });
        });
      });
    });
  }

  void startsMissing() {
    marker(true, Clock::now(), "the control names the family nobody has", [this] {
      listed(false, [this] {
        shown()->web().callAsync(kWidth, {}, [this](zorla::PageResult result) {
          if (finished_) return;
          const auto drawn = result && *result ? zorla::json::number(**result) : std::nullopt;
          if (!drawn || *drawn <= 0) return finish(false, "the text in the family nobody has is not drawn");
          fallbackWidth_ = *drawn;
          std::printf("fallback width %.1f\n", fallbackWidth_);
          exports("fallback", {}, [this](Ink pictured) {
            fallbackInk_ = pictured;
            registerForProcess();
          });
        });
      });
    });
  }

  // Polls the drawn width until it is (`inFamily`) or is not the fallback's.
  void width(bool inFamily, Clock::time_point since, std::string what, std::function<void()> then) {
    shown()->web().callAsync(kWidth, {}, [this, inFamily, since, what, then](zorla::PageResult result) {
      if (finished_) return;
      const double drawn = (result && *result ? zorla::json::number(**result) : std::nullopt).value_or(-1);
      auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since);
      if ((std::abs(drawn - fallbackWidth_) > 1) == inFamily) {
        std::printf("%s after %lld ms (width %.1f, fallback %.1f)\n", what.c_str(),
                    static_cast<long long>(waited.count()), drawn, fallbackWidth_);
        if (waited > kBudget) return finish(false, what + " took longer than 2.5 s");
        return then();
      }
      if (waited > kBudget) {
        return finish(false, what + ": still " + std::to_string(drawn) + " wide after 2.5 s (fallback " +
                                 std::to_string(fallbackWidth_) + ")");
      }
      app_.queue().after(25ms, [this, inFamily, since, what, then] { width(inFamily, since, what, then); });
    });
  }

  void registerForProcess() {
    if (auto registered = fonts().registerProcessFont(probe_); !registered) {
      return finish(false, "process registration failed: " + registered.error().localizedDescription());
    }
    marker(false, Clock::now(), "a process font clears it", [this] {
      listed(true, [this] {
        if (auto gone = fonts().unregisterProcessFont(probe_); !gone) {
          return finish(false, "could not unregister: " + gone.error().localizedDescription());
        }
        marker(true, Clock::now(), "unregistering names it again", [this] { listed(false, [this] { copyToUserFolder(); }); });
      });
    });
  }

  void copyToUserFolder() {
    fs::path folder = fonts().userFolder();
    if (fs::exists(folder)) return finish(false, "the user font folder exists before the run: " + folder.string());
    copy_ = folder / "ZorlaSmokeProbe.ttf";
    copyMono_ = folder / "ZorlaSmokeProbeMono.ttf";
    fs::create_directories(folder);
    fs::copy_file(probe_, copy_);
    fs::copy_file(probeMono_, copyMono_);
    const auto since = Clock::now();
    marker(false, since, "a copy in the new user font folder clears it", [this, since] {
      width(true, since, "the text is drawn in the family installed after the window opened", [this] {
        listed(true, [this] { exportsDrawFamilies([this] { removeCopies(); }); });
      });
    });
  }

  // The exports draw the family installed after the window opened, then a
  // family that comes with the editor once it is chosen from the list.
  void exportsDrawFamilies(std::function<void()> then) {
    exports("installed", {kDrawnFamily, zorla::Base64::encode(readAll(copyMono_))}, [this, then](Ink late) {
      if (std::abs(extent(late.width) - extent(fallbackInk_.width)) < 8) {
        return finish(false, "the PNG draws the family installed after the window opened in the fallback");
      }
      inProject(kChoose, json::Object{{"layer", "t1"}, {"family", "Caveat"}}, [this, late, then](json::Value) {
        const char* editor = std::getenv("ZORLA_EDITOR_DIR");
        const fs::path file = fs::path(editor ? editor : "editor") / "fonts" / "caveat-0.ttf";
        const std::string caveat = zorla::Base64::encode(readAll(file));
        exports("bundled", {"Caveat", caveat}, [this, late, then](Ink bundled) {
          if (std::abs(extent(bundled.probe) - extent(late.probe)) < 8) {
            return finish(false, "the PNG does not draw the family chosen from the list");
          }
          // The text goes back to the family whose removal comes next.
          inProject("window.__studioCommand('undo');return true;", {}, [then](json::Value) { then(); });
        });
      });
    });
  }

  void removeCopies() {
    fs::remove(copy_);
    fs::remove(copyMono_);
    const auto gone = Clock::now();
    marker(true, gone, "removing the copy names it again", [this, gone] {
      width(false, gone, "the text is drawn in the fallback again", [this] {
        listed(false, [this] { finish(true, "the page followed every font change without a reopen"); });
      });
    });
  }

  std::string mode_;
  fs::path probe_;
  fs::path probeMono_;
  fs::path copy_;
  fs::path copyMono_;
  double fallbackWidth_ = 0;
  Ink fallbackInk_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_font_driver changes\n");
    return 2;
  }
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::string(argv[1]));
}
