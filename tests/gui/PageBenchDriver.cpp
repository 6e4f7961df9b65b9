// The page benchmark's driver: opens one project in the real application and
// times the page with its own performance marks: how long after the
// bootstrap the document is shown, and how long an insert, a move, a
// recolour, an undo and a redo take from the key to the state report and the
// repaint; a selection change from the click to the end of its handling.
// Keys are real key presses on the test display. With BENCH_T0_NS set, also
// the time from launch to the shown document. Prints one "BENCH name ms" line
// per figure (medians of the rounds, and "BENCH name.p95 ms" with their 95th
// percentile), then PASS, or FAIL and status 3. With ROUNDS 0, only the
// opening figures.
//   gui_page_bench_driver PROJECT [ROUNDS]
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "main/studio/Studio.h"
#include "tests/gui/GuiDriver.h"

// After the application's headers: X11 defines names they use.
#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
namespace json = zorla::json;

constexpr auto kPatience = 120s;

// Clears the marks an action leaves, so the next reading is that action's.
constexpr const char* kClear =
    "for (const n of ['zorla-input', 'zorla-report', 'zorla-painted']) performance.clearMarks(n);"
    "document.activeElement?.blur?.(); document.querySelector('#zorla-design-canvas').focus(); return true;";

// Page script: `marked(done, ms)` resolves once done() holds, checked as
// each performance mark is made, or after `ms`. Readings wait this way in one
// call rather than being asked again and again, so that the driver runs
// nothing on the page's thread while the action is being drawn.
constexpr const char* kMarked =
    "const marked = (done, ms) => done() ? Promise.resolve() : new Promise((resolve) => {"
    "  const watch = new PerformanceObserver(() => { if (done()) finish(); });"
    "  const timer = setTimeout(() => finish(), ms);"
    "  const finish = () => { watch.disconnect(); clearTimeout(timer); resolve(); };"
    "  watch.observe({entryTypes: ['mark']});"
    "});";

// The time from the input to the later of the report and the paint that
// followed, once both are marked; null when they were not within 20 s.
constexpr const char* kReading =
    "const at = (n) => performance.getEntriesByName(n, 'mark')[0]?.startTime;"
    "const done = () => { const input = at('zorla-input'), report = at('zorla-report'), painted = at('zorla-painted');"
    "  return input !== undefined && report !== undefined && painted !== undefined && report >= input && painted >= input; };"
    "await marked(done, 20000);"
    "if (!done()) return null;"
    "const ms = Math.round((Math.max(at('zorla-report'), at('zorla-painted')) - at('zorla-input')) * 10) / 10;"
    "return Number.isFinite(ms) ? String(ms) : null;";

struct Action {
  std::string name;
  std::function<void()> act;
};

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, int rounds) : GuiDriver(app, kPatience), rounds_(rounds) {}

  void start() {
    waitFor([this] { return !studio().documents().empty() && studio().documents().front()->ready(); },
            "the project's window is ready", [this] { shown(0ms); });
  }

 private:
  void shown(std::chrono::milliseconds waited) {
    pageReading(
        "const at = (n) => performance.getEntriesByName(n, 'mark')[0]?.startTime;"
        "const boot = at('zorla-bootstrap'), shown = at('zorla-document-shown');"
        "if (boot === undefined || shown === undefined) return null;"
        "return {shown: shown - boot, since: performance.now() - shown, rows: document.querySelectorAll('.layer-row').length,"
        " drawn: document.querySelectorAll('#zorla-design-canvas [data-node-id]').length};",
        [this, waited](json::Value value) {
          if (!value.is_object()) {
            if (waited > kPatience) return finish(false, "the page never marked the document shown");
            return after(100ms, [this, waited] { shown(waited + 100ms); });
          }
          const auto& o = value.get_object();
          std::printf("BENCH shown %.1f\n", number(o, "shown"));
          // From launch (BENCH_T0_NS, CLOCK_REALTIME nanoseconds taken by the
          // caller just before starting us) to the shown document.
          if (const char* t0 = std::getenv("BENCH_T0_NS")) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            const double sinceLaunch =
                (static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec) - std::strtod(t0, nullptr)) / 1e6;
            std::printf("BENCH launch-shown %.1f\n", sinceLaunch - number(o, "since"));
          }
          std::printf("INFO rows %.0f drawn %.0f\n", number(o, "rows"), number(o, "drawn"));
          std::fflush(stdout);
          if (rounds_ == 0) return finish(true, "document shown");
          allDrawn(-1, 0, 0);
        });
  }

  // A large drawing goes in by slices after it is first shown: the edits are
  // timed once all of it is in (an edit meanwhile would put in the rest
  // first), when the count of drawn layers has held for three readings.
  void allDrawn(double count, double changedAt, int steady) {
    pageReading(
        "const boot = performance.getEntriesByName('zorla-bootstrap', 'mark')[0]?.startTime ?? 0;"
        "return {drawn: document.querySelectorAll('#zorla-design-canvas [data-node-id]').length, at: performance.now() - boot};",
        [this, count, changedAt, steady](json::Value value) {
          if (!value.is_object()) return finish(false, "the drawn layers could not be counted");
          const double drawn = number(value.get_object(), "drawn");
          const double at = number(value.get_object(), "at");
          if (drawn != count) return after(250ms, [this, drawn, at] { allDrawn(drawn, at, 0); });
          if (steady < 2) return after(250ms, [this, count, changedAt, steady] { allDrawn(count, changedAt, steady + 1); });
          std::printf("INFO all drawn %.0f ms after the bootstrap: %.0f layers\n", changedAt, drawn);
          std::fflush(stdout);
          pointAtCanvas();
        });
  }

  // The pointer moves onto the canvas once, as a person's does before they
  // edit. A window that opened under a pointer that has not moved since is
  // in a state of its own: there, every toolbar button enabled or disabled
  // made the engine repaint the whole drawing (undo and redo on 20,000
  // layers took 71-98 ms instead of 36-54), until the pointer first moves.
  void pointAtCanvas() {
    pageReading(
        "const r = document.querySelector('#zorla-design-canvas').getBoundingClientRect();"
        "return {x: r.left + r.width / 2, y: r.top + r.height / 2};",
        [this](json::Value value) {
          zorla::SyntheticInput* input = studio().services().input;
          if (!value.is_object() || !input) return finish(false, "the pointer could not be moved onto the canvas");
          const double x = number(value.get_object(), "x"), y = number(value.get_object(), "y");
          // Two moves, so that the pointer really moves even when it already sat there.
          for (double dx : {-8.0, 0.0}) {
            auto moved = input->mouse(window().web(), zorla::MouseEventType::moved, x + dx, y, 0);
            if (!moved) return finish(false, "the pointer could not be moved onto the canvas: " + moved.error().localizedDescription());
          }
          after(300ms, [this] { begin(); });
        });
  }

  void begin() {
    actions_ = {
        // "o" inserts an ellipse at the centre; "r" only picks the Rectangle tool.
        {"insert", [] { zorla::gui::press({}, XK_o); }},
        {"move", [] { zorla::gui::press({}, XK_Right); }},
        {"recolour", [this] {
           colour_ = (colour_ * 37 + 101) % 0xffffff;
           page("const f = document.querySelector('.inspector input[aria-label=\"Fill\"]');"
                "f.value = '#' + colour.toString(16).padStart(6, '0');"
                "f.dispatchEvent(new Event('input', {bubbles: true})); return true;",
                json::Object{{"colour", static_cast<std::int64_t>(colour_)}}, [](json::Value) {});
         }},
        {"undo", [] { zorla::gui::press({XK_Control_L}, XK_z); }},
        {"redo", [] { zorla::gui::press({XK_Control_L, XK_Shift_L}, XK_z); }},
    };
    round(0);
  }

  static double number(const json::Object& o, const char* key) {
    const auto* v = o.if_contains(key);
    return v && v->is_number() ? v->to_number<double>() : -1;
  }

  void round(int n) {
    if (n >= rounds_) return selection(0);
    clear([this, n] { action(n, 0); });
  }

  void action(int n, std::size_t i) {
    if (i >= actions_.size()) return round(n + 1);
    clear([this, n, i] {
      actions_[i].act();
      reading(n, i, std::chrono::steady_clock::now());
    });
  }

  // Clearing is harmless to repeat: an answer the web view lost is asked again.
  void clear(std::function<void()> then, std::chrono::milliseconds waited = 0ms) {
    pageReading(kClear, [this, then, waited](json::Value value) {
      if (value.is_bool()) return then();
      if (waited > 5s) return finish(false, "the page never cleared its marks");
      after(20ms, [this, then, waited] { clear(then, waited + 20ms); });
    });
  }

  // An answer the web view lost is asked again, until 20 s after the key.
  void reading(int n, std::size_t i, std::chrono::steady_clock::time_point pressed) {
    pageReading(std::string(kMarked) + kReading, [this, n, i, pressed](json::Value value) {
      // The page answers a string: the bridge keeps numbers of every kind that way.
      if (!value.is_string()) {
        if (std::chrono::steady_clock::now() - pressed > 20s) return finish(false, actions_[i].name + " was never reported and painted");
        return after(20ms, [this, n, i, pressed] { reading(n, i, pressed); });
      }
      times_[actions_[i].name].push_back(std::strtod(value.get_string().c_str(), nullptr));
      // The state report and the recovery copy settle before the next key.
      after(150ms, [this, n, i] { action(n, i + 1); });
    });
  }

  // A click on another layer's row: the handler's own time, and the time to
  // the page's painted mark (which waits for panels drawn in later frames).
  // An answer the web view lost is measured again with the next click.
  void selection(int n, int lost = 0) {
    if (n >= rounds_) return report();
    pageReading(
        std::string(kMarked) +
        "const rows = document.querySelectorAll('.layer-row .layer-name');"
        "const row = rows[(" + std::to_string(n * 3 + 1 + lost) + ") % rows.length];"
        "performance.clearMarks('zorla-painted');"
        "const t = performance.now(); row.click(); const handled = performance.now() - t;"
        "const painted = () => performance.getEntriesByName('zorla-painted', 'mark')[0]?.startTime;"
        "await marked(() => painted() !== undefined, 5000);"
        "return painted() === undefined ? null : {handled, painted: painted() - t};",
        [this, n, lost](json::Value value) {
          if (!value.is_object()) {
            if (!value.is_null() || lost >= 5) return finish(false, "the selection reading failed");
            return after(150ms, [this, n, lost] { selection(n, lost + 1); });
          }
          times_["select"].push_back(number(value.get_object(), "handled"));
          times_["select-painted"].push_back(number(value.get_object(), "painted"));
          after(150ms, [this, n] { selection(n + 1); });
        });
  }

  // Each figure's median, and its 95th percentile as NAME.p95 (the nearest
  // rank: with few rounds, the slowest).
  void report() {
    for (auto& [name, list] : times_) {
      // Every sample in the order taken, to tell a first-time cost or one
      // slow round from a steady one.
      std::printf("INFO %s", name.c_str());
      for (double ms : list) std::printf(" %.1f", ms);
      std::printf("\n");
      std::sort(list.begin(), list.end());
      const auto rank = (list.size() * 95 + 99) / 100;
      std::printf("BENCH %s %.1f\n", name.c_str(), list[list.size() / 2]);
      std::printf("BENCH %s.p95 %.1f\n", name.c_str(), list[rank - 1]);
    }
    finish(true, "page timed");
  }

  int rounds_;
  long colour_ = 0x3366cc;
  std::vector<Action> actions_;
  std::map<std::string, std::vector<double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_page_bench_driver PROJECT [ROUNDS]\n");
    return 2;
  }
  // No rounds: the opening figures only.
  int rounds = argc > 2 ? std::max(0, std::atoi(argv[2])) : 5;
  char* appArgv[] = {argv[0], argv[1], nullptr};
  zorla::StudioApplication app(2, appArgv);
  Driver driver(app, rounds);
  return zorla::gui::runDriven(app, driver);
}
