// What the acceptance groups share besides the page: waiting for a file a
// native save writes, testing and listing ZIP archives with unzip, decoding
// images and reading their stored pixels, comparing colours, and finding and
// killing the web process that draws a window's page.
#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "main/selftest/SmokeImage.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

// Turns files and processes left by the page into values a group can check. The waiting and
// archive helpers take a continuation and hold the run only weakly: a detected failure goes to
// smokeFail and the continuation is dropped, so a caller writes just the good path. The pixel and
// process helpers answer at once, and an empty answer from sample or rendererPid has already been
// reported.
constexpr std::string_view kUnzip = "/usr/bin/unzip";

// Splits at newlines and drops empty lines: "a\n\nb" gives "a" and "b", the last needing no
// newline. Output that is not valid UTF-8 gives an empty list.
std::vector<std::string> lines(const std::string& output) {
  std::vector<std::string> out;
  if (!utf8::isValid(output)) return out;
  std::string_view rest = output;
  while (!rest.empty()) {
    auto end = rest.find('\n');
    auto line = rest.substr(0, end);
    if (!line.empty()) out.emplace_back(line);
    // Must come before the step below: npos + 1 wraps to 0, which would remove nothing and loop
    // forever.
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

}  // namespace

void SelfTestRun::saved(const std::filesystem::path& folder, std::string name, double seconds,
                   std::function<void(std::filesystem::path, std::string)> then) {
  auto target = folder / name;
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  until(
      "native save of " + name, seconds,
      [target] {
        // The error_code overload makes a failed lookup count as not there yet instead of
        // throwing.
        std::error_code ec;
        return std::filesystem::exists(target, ec);
      },
      [weak, target, name, then = std::move(then)] {
        auto self = weak.lock();
        if (!self) return;
        auto bytes = ProjectFileSafety::readBounded(target);
        if (!bytes || bytes->empty()) return self->smokeFail("empty native save " + name);
        then(target, std::move(*bytes));
      });
}

void SelfTestRun::zipEntries(const std::filesystem::path& archive, std::function<void(std::vector<std::string>)> then) {
  if (!app().services().processes) return smokeFail("unzip cannot be started");
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  auto folder = archive.parent_path();
  auto name = archive.filename().string();
  // Second stage, started by the integrity test's callback. It is mutable because it moves `then`
  // onward, so it can run once only.
  auto list = [weak, archive, folder, then = std::move(then)](ProcessResult) mutable {
    auto self = weak.lock();
    if (!self) return;
    auto started = self->app().services().processes->run({std::string(kUnzip), "-Z1", archive.string()}, folder, "",
                                                  [then = std::move(then)](ProcessResult listed) {
                                                    then(lines(listed.output));
                                                  });
    if (!started) self->smokeFail(started.error().localizedDescription());
  };
  // First stage: -tq tests the archive, and a non-zero status ends here, before names are listed
  // with -Z1, one per line.
  auto started = app().services().processes->run(
      {std::string(kUnzip), "-tq", archive.string()}, folder, "",
      [weak, name, list = std::move(list)](ProcessResult tested) mutable {
        auto self = weak.lock();
        if (!self) return;
        if (tested.status != 0) return self->smokeFail("unzip integrity failed for " + name);
        list(std::move(tested));
      });
  if (!started) smokeFail(started.error().localizedDescription());
}

std::optional<SmokeImage> SelfTestRun::decoded(std::string_view bytes) {
  return decodeSmokeImage(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::array<int, 3>> SelfTestRun::sample(const SmokeImage& image, int x, int y) {
  auto pixel = sampleSmokeImage(image, x, y);
  if (!pixel) {
    smokeFail(pixel.error().domain);
    return std::nullopt;
  }
  return *pixel;
}

// The tolerance is inclusive: {250, 10} and {245, 12} differ by 5 and 2, so they are close at 5
// but not at 4. Lists of different length never are.
bool SelfTestRun::close(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int difference = a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    if (difference > tolerance) return false;
  }
  return true;
}

std::optional<int> SelfTestRun::rendererPid(DocumentWindow& window) {
  auto pid = window.web().webProcessIdentifier();
  // Zero and negative ids are refused because POSIX kill reads them as process groups.
  if (!pid || *pid <= 0) {
    smokeFail("renderer process identity");
    return std::nullopt;
  }
  return *pid;
}

void SelfTestRun::killRenderer(DocumentWindow& window) {
  auto pid = rendererPid(window);
  // rendererPid has already reported the failure.
  if (!pid) return;
  // The port checks, just before it signals, that the pid is still that page's process.
  if (!window.web().signalWebProcess(*pid, SIGKILL)) smokeFail("renderer signal");
}

}  // namespace zorla
