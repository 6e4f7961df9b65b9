// The integration run's outside processes: the automation tool, started from
// the source checkout as another program would, and writers that replace the
// saved project behind the application's back.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/ProjectFileSafety.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

constexpr std::string_view kNoRepo = "ZORLA_SMOKE_REPO is required for cross-process checks";
constexpr std::string_view kCliFailed = "automation CLI: ";
constexpr std::string_view kToolScript = "/tools/automation/automation.mjs";
constexpr std::string_view kNoRunner = "Child processes cannot be started in this build.";
constexpr std::string_view kNotAnObject = "The project file does not hold a JSON object.";

}  // namespace

void SelfTestRun::runCli(std::vector<std::string> arguments, std::string input,
                    std::function<void(zorla::json::Object)> completion) {
  const char* repo = std::getenv(std::string(kSmokeRepoVariable).c_str());
  if (!repo) return smokeFail(kNoRepo);
  if (!app().services().processes) return smokeFail(kNoRunner);
  // The checkout is used exactly as given: the script path is appended to it.
  std::string checkout = repo;
  std::vector<std::string> argv{"/usr/bin/env", "node", checkout + std::string(kToolScript)};
  for (auto& a : arguments) argv.push_back(std::move(a));
  std::weak_ptr<SelfTestRun> weak = weak_from_this();
  auto started = app().services().processes->run(
      std::move(argv), checkout, std::move(input), [weak, completion = std::move(completion)](ProcessResult result) {
        auto self = weak.lock();
        if (!self) return;
        if (result.status == 0) {
          if (auto answer = json::parse(result.output); answer && answer->is_object()) {
            return completion(std::move(answer->as_object()));
          }
        }
        // Only what the tool said on standard error explains the failure.
        std::string said = utf8::isValid(result.error) ? result.error : std::string();
        self->smokeFail(std::string(kCliFailed) + said);
      });
  if (!started) smokeFail(started.error().localizedDescription());
}

void SelfTestRun::writeExternal(const std::filesystem::path& url, const std::function<void(zorla::json::Object&)>& change) {
  auto bytes = ProjectFileSafety::readBounded(url);
  if (!bytes) return smokeFail(bytes.error().localizedDescription());
  writeExternal2(url, *bytes, change);
}

void SelfTestRun::writeExternal2(const std::filesystem::path& url, std::string_view data,
                            const std::function<void(zorla::json::Object&)>& change) {
  auto parsed = json::parse(data);
  if (!parsed) return smokeFail(parsed.error().localizedDescription());
  if (!parsed->is_object()) return smokeFail(kNotAnObject);
  change(parsed->as_object());
  // A new file moved over the old one: a new inode, size and time, as when
  // another program saves it. No lock is taken and no revision compared.
  if (auto written = AtomicFile::write(json::serialize(*parsed), url); !written) {
    smokeFail(written.error().localizedDescription());
  }
}

}  // namespace zorla
