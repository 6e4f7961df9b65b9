// Exported packages as a person receives them: an archive unpacked beside
// itself with unzip, and one of its pages opened from disk in a viewer that
// has nothing of the editor, scripted once it has loaded.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "main/bridge/PageError.h"
#include "main/selftest/acceptance/PackageChecks.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"

namespace zorla {

namespace {

constexpr std::string_view kUnzip = "/usr/bin/unzip";
constexpr std::string_view kLoads = "exported page loads";
constexpr std::string_view kPageFailed = "exported page: ";
constexpr double kSettle = 0.4;

}  // namespace

void SelfTestRun::unzipped(const std::filesystem::path& archive, std::function<void(std::filesystem::path)> then) {
  if (!app().services().processes) return smokeFail("unzip cannot be started");
  auto folder = PackageChecks::extractionFolder(archive);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The archives come from the page: unzip keeps its refusal of absolute and
  // "../" entry names, which no option here lifts. Its status is not read,
  // since the archive passed the integrity test before.
  auto started = app().services().processes->run(
      {std::string(kUnzip), "-oq", archive.string(), "-d", folder.string()}, archive.parent_path(), "",
      [weak = weak_from_this(), folder, then = std::move(then)](ProcessResult) {
        if (weak.lock()) then(folder);
      });
  if (!started) smokeFail(started.error().localizedDescription());
}

void SelfTestRun::openExported(const std::filesystem::path& file, const std::filesystem::path& root, std::string script,
                          std::function<void(std::optional<json::Value>)> then) {
  if (!app().services().exportedPages) return smokeFail("exported page viewer unavailable");
  // Held until the script has answered; letting go hides the viewer.
  auto viewer = std::make_shared<std::unique_ptr<ExportedPage>>(app().services().exportedPages->open(file, root));
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  until(
      std::string(kLoads), [viewer] { return *viewer && !(*viewer)->isLoading(); },
      [weak, viewer, script = std::move(script), then = std::move(then)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->later(kSettle, [weak, viewer, script = std::move(script), then = std::move(then)]() mutable {
          if (!weak.lock() || !*viewer) return;
          (*viewer)->run(script, [weak, viewer, then = std::move(then)](PageResult result) {
            viewer->reset();
            auto owner = weak.lock();
            if (!owner) return;
            if (!result) return owner->smokeFail(std::string(kPageFailed) + pageErrorMessage(result.error()));
            then(std::move(*result));
          });
        });
      });
}

}  // namespace zorla
