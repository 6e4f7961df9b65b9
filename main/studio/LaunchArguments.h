#pragma once
// The command line as the application reads it: the self-test flags (each
// matched as a whole argument, exactly) and the files to open.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zorla {

class LaunchArguments {
 public:
  static constexpr std::array<std::string_view, 7> kSelfTestFlags = {
      "--smoke-test",           "--lifecycle-smoke-test",       "--clipboard-smoke-test",
      "--fig-import-smoke-test", "--integration-smoke-test",     "--renderer-restart-smoke-test",
      "--acceptance-smoke-test"};

  LaunchArguments() = default;
  // All arguments, the program path first.
  explicit LaunchArguments(std::vector<std::string> all) : all_(std::move(all)) {}
  LaunchArguments(int argc, char** argv);

  const std::vector<std::string>& all() const { return all_; }
  // `flag` is one whole argument.
  bool has(std::string_view flag) const;
  // Any of the seven self-test flags is present.
  bool smoke() const;
  // Some argument, the program path included, ends with "smoke-test": broader
  // than smoke(), and it only keeps the desktop from restoring window state.
  bool ignoresPersistentState() const;
  // Arguments after the program path that are not options.
  std::vector<std::string> files() const;
  // The application's name on the session bus: `base`, or in a self-test run
  // one of the run's own, so that the run never reaches a user's running
  // instance and can still send itself links the way the desktop does.
  std::string applicationId(std::string_view base, long pid) const;

 private:
  std::vector<std::string> all_;
};

}  // namespace zorla
