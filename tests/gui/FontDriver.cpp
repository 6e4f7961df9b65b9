// Drives the real application through font changes while a project that
// uses families nobody has stays open: a font registered for the process,
// then font files copied into the user font folder (made during the run),
// each undone again. The page's missing-font control must follow every
// change within 2.5 s without the project being reopened, and the page's own
// font list must agree. A text set in a family installed after the window
// opened must be drawn in it (its width leaves the fallback's), and in the
// fallback again once the family is gone. Exits 0 when it held, 3 when it
// did not.
//   gui_font_driver changes
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

// Before GuiDriver.h: its X11 macros (Bool) would break Boost.JSON.
#include "main/studio/Studio.h"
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

  void startsMissing() {
    marker(true, Clock::now(), "the control names the family nobody has", [this] {
      listed(false, [this] {
        shown()->web().callAsync(kWidth, {}, [this](zorla::PageResult result) {
          if (finished_) return;
          const auto drawn = result && *result ? zorla::json::number(**result) : std::nullopt;
          if (!drawn || *drawn <= 0) return finish(false, "the text in the family nobody has is not drawn");
          fallbackWidth_ = *drawn;
          std::printf("fallback width %.1f\n", fallbackWidth_);
          registerForProcess();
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
        listed(true, [this] {
          fs::remove(copy_);
          fs::remove(copyMono_);
          const auto gone = Clock::now();
          marker(true, gone, "removing the copy names it again", [this, gone] {
            width(false, gone, "the text is drawn in the fallback again", [this] {
              listed(false, [this] { finish(true, "the page followed every font change without a reopen"); });
            });
          });
        });
      });
    });
  }

  std::string mode_;
  fs::path probe_;
  fs::path probeMono_;
  fs::path copy_;
  fs::path copyMono_;
  double fallbackWidth_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_font_driver changes\n");
    return 2;
  }
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::string(argv[1]));
}
