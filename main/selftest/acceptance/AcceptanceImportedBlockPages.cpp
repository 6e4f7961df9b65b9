// The spec-file group: a real design file named by ZORLA_SMOKE_SPEC_FILE
// opens in a new window, its import is saved, its spec pages arrive as spec
// layers with blocks, are painted, and a real double-click opens one as
// blocks. Without the variable the group does nothing.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SyntheticKeys.h"
#include "main/selftest/SmokeSession.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/importedBlockPagesImported.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

using namespace smokeflow;
using namespace SyntheticKeys::keycode;

constexpr std::string_view kOpens = "the app opens the real design file";
constexpr std::string_view kPaints = "the canvas paints a real spec";

// Saves the import, leaves its report, selects the first spec layer's row,
// fits it and says where its painted page is.
constexpr std::string_view kImported = selftestScripts::importedBlockPagesImported;
constexpr std::string_view kRows = "return {rows:document.querySelectorAll('[data-spec-row]').length};";

struct SpecLayers {
  std::size_t nodes = 0;
  std::size_t blocks = 0;
  bool everyOneHasBlocks = true;
};

// The spec layers of every page of the saved import; none when the file
// cannot be read or has no list of pages.
std::optional<SpecLayers> savedSpecLayers(const std::filesystem::path& file) {
  auto bytes = ProjectFileSafety::readBounded(file);
  if (!bytes) return std::nullopt;
  auto root = json::parse(*bytes);
  if (!root || !root->is_object()) return std::nullopt;
  const auto* pages = json::arrayMember(root->get_object(), "pages");
  if (!pages) return std::nullopt;
  SpecLayers found;
  for (const auto& page : *pages) {
    if (!page.is_object()) return std::nullopt;
    const auto* nodes = json::arrayMember(page.get_object(), "nodes");
    if (!nodes) continue;
    for (const auto& node : *nodes) {
      if (!node.is_object() || json::stringMember(node.get_object(), "type") != "spec") continue;
      const auto* spec = json::objectMember(node.get_object(), "spec");
      const auto* blocks = spec ? json::arrayMember(*spec, "blocks") : nullptr;
      const std::size_t count = blocks ? blocks->size() : 0;
      ++found.nodes;
      found.blocks += count;
      if (count == 0) found.everyOneHasBlocks = false;
    }
  }
  return found;
}

// The painted page's point, when the reply gives exactly two numbers.
std::optional<std::pair<double, double>> paintedPoint(const json::Object* reply) {
  const auto* point = reply ? json::arrayMember(*reply, "point") : nullptr;
  if (!point || point->size() != 2) return std::nullopt;
  auto x = json::number((*point)[0]);
  auto y = json::number((*point)[1]);
  if (!x || !y) return std::nullopt;
  return std::pair{*x, *y};
}

// Two clicks at the point, close enough in time for the desktop to count a
// double-click: down and up, then down and up again 0.1 s later.
void doubleClick(SelfTestRun& studio, const WindowPtr& window, double x, double y) {
  if (!studio.mouse(*window, MouseEventType::leftDown, x, y)) return;
  after(studio, window, 0.06, [x, y](SelfTestRun& s, const WindowPtr& w) {
    if (!s.mouse(*w, MouseEventType::leftUp, x, y)) return;
    after(s, w, 0.1, [x, y](SelfTestRun& s2, const WindowPtr& w2) {
      if (!s2.mouse(*w2, MouseEventType::leftDown, x, y)) return;
      after(s2, w2, 0.06, [x, y](SelfTestRun& s3, const WindowPtr& w3) { s3.mouse(*w3, MouseEventType::leftUp, x, y); });
    });
  });
}

void openAsBlocks(SelfTestRun& studio, const WindowPtr& window, double x, double y, std::function<void()> done) {
  window->window().present();
  after(studio, window, 0.4, [x, y](SelfTestRun& s, const WindowPtr& w) { doubleClick(s, w, x, y); });
  after(studio, window, 1.4, [done](SelfTestRun& s, const WindowPtr& w) {
    evaluate(s, w, std::string(kRows), [done](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> reply) {
      const auto* r = reply && reply->is_object() ? &reply->get_object() : nullptr;
      const auto* member = r ? r->if_contains("rows") : nullptr;
      const auto rows = member ? json::integer(*member) : std::nullopt;
      const std::int64_t shown = rows.value_or(0);
      if (!s2.check(shown > 0, "a real double-click opens a real spec as blocks (" + std::to_string(shown) + " rows)")) {
        return;
      }
      if (!s2.key(*w2, "\x1b", kEscape)) return;
      after(s2, w2, 0.3, [done](SelfTestRun&, const WindowPtr&) { done(); });
    });
  });
}

void imported(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
              std::function<void()> done) {
  auto file = folder / "Real.ixa";
  bindToFile(*window, file);
  studio.page(*window, std::string(kImported),
              resumeWith<std::optional<json::Value>>(
                  studio, window, [file, done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
                    auto layers = savedSpecLayers(file);
                    if (!layers) return s.smokeFail("real file did not save");
                    const bool arrived = layers->nodes > 0 && layers->everyOneHasBlocks;
                    if (!s.check(arrived, "a real file's spec pages arrive as Spec layers with blocks (" +
                                              std::to_string(layers->nodes) + ", " +
                                              std::to_string(layers->blocks) + " blocks)")) {
                      return;
                    }
                    const auto* r = reply && reply->is_object() ? &reply->get_object() : nullptr;
                    const auto* painted = r ? r->if_contains("painted") : nullptr;
                    const auto count = painted ? json::integer(*painted) : std::nullopt;
                    const auto point = paintedPoint(r);
                    if (!s.check(count && *count >= 1 && point, kPaints)) return;
                    openAsBlocks(s, w, point->first, point->second, done);
                  }));
}

}  // namespace

void SelfTestRun::acceptSpecFile(const std::shared_ptr<DocumentWindow>&, const std::filesystem::path& folder,
                            std::function<void()> done) {
  const char* variable = std::getenv("ZORLA_SMOKE_SPEC_FILE");
  if (!variable) return done();
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  hooks_.smokeReadyOverride = [weak, folder, done](const std::shared_ptr<DocumentWindow>& opened) {
    if (auto self = weak.lock()) imported(*self, opened, folder, done);
  };
  check(app().openURL(std::filesystem::path(variable)), kOpens);
}

}  // namespace zorla
