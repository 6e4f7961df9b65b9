// Times one cold start of Zorla in-process, the way the zorla program starts
// (a plain launch, no files): from BENCH_T0_NS (CLOCK_REALTIME nanoseconds,
// taken by the caller just before starting this program) to the first
// window's page reporting its state, split where the time goes. Prints one
// line of "phase=milliseconds" pairs and exits 0, or 3 when no state came.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

// Before the X11 headers GuiDriver.h brings, whose macros clash with the JSON library.
#include "main/studio/Studio.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
namespace json = zorla::json;

double nowMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

const double kStart = [] {
  const char* t0 = std::getenv("BENCH_T0_NS");
  return t0 ? std::strtod(t0, nullptr) / 1e6 : nowMs();
}();

class Probe : public zorla::gui::GuiDriver {
 public:
  explicit Probe(zorla::StudioApplication& app) : GuiDriver(app, 30s) {}

  void start() {
    mainAt_ = nowMs();
    poll();
  }

 private:
  // Finer than the drivers' usual poll: the figures are a few hundred milliseconds.
  void poll() {
    auto& docs = studio().documents();
    if (windowAt_ == 0 && !docs.empty()) windowAt_ = nowMs();
    if (!docs.empty() && docs.front()->state()) {
      stateAt_ = nowMs();
      return report();
    }
    if (nowMs() - kStart > 30000) return finish(false, "no page reported its state within 30 s");
    app_.queue().after(2ms, [this] { poll(); });
  }

  // The page's own clock (epoch based) splits the web view's part.
  void report() {
    const std::string body = R"JS(
      const nav = performance.getEntriesByType('navigation')[0];
      const mark = (name) => performance.getEntriesByName(name)[0]?.startTime ?? null;
      const resources = performance.getEntriesByType('resource');
      const scripts = resources.filter((r) => r.name.endsWith('.js'));
      const at = (t) => (t === null ? null : performance.timeOrigin + t);
      return {
        origin: performance.timeOrigin, html: at(nav.responseEnd), interactive: at(nav.domInteractive),
        modules: at(mark('zorla-modules')), bootstrap: at(mark('zorla-bootstrap-resolved')),
        scripts: scripts.length, others: resources.length - scripts.length,
        lastScript: at(Math.max(0, ...scripts.map((r) => r.responseEnd))),
      };
    )JS";
    page(body, {}, [this](json::Value v) {
      const auto* o = v.if_object();
      auto at = [o](const char* key) {
        return o && o->contains(key) && o->at(key).is_number() ? o->at(key).to_number<double>() - kStart : -1.0;
      };
      const double origin = at("origin");
      const double html = at("html");
      const double modules = at("modules");
      const double bootstrap = at("bootstrap");
      const double state = stateAt_ - kStart;
      std::printf(
          "total=%.1f process=%.1f native=%.1f webview=%.1f html=%.1f modules=%.1f bootstrap=%.1f report=%.1f "
          "scripts=%d others=%d last-script=%.1f\n",
          state, mainAt_ - kStart, windowAt_ - mainAt_, origin - (windowAt_ - kStart), html - origin,
          modules - html, bootstrap - modules, state - bootstrap,
          o ? static_cast<int>(o->at("scripts").to_number<double>()) : -1,
          o ? static_cast<int>(o->at("others").to_number<double>()) : -1, at("lastScript"));
      std::fflush(stdout);
      finish(true, "state reported");
    });
  }

  double mainAt_ = 0;
  double windowAt_ = 0;
  double stateAt_ = 0;
};

}  // namespace

int main(int, char** argv) {
  char* appArgv[] = {argv[0], nullptr};
  zorla::StudioApplication app(1, appArgv);
  Probe probe(app);
  return zorla::gui::runDriven(app, probe);
}
