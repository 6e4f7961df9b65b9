#pragma once
// A self-test run over fakes: a launched Studio, the editor pages played by
// EditorPageDriver, and the temporary folder (TMPDIR) pointed at a folder of
// the test's own, so scratch folders can be looked at and never leak.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"
#include "tests/unit/main/StudioFixture.h"
#include "tests/unit/main/selftest/EditorPageDriver.h"

namespace zorla::testing {

// Sets an environment variable for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = ::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

struct SmokeRunFixture {
  explicit SmokeRunFixture(std::vector<std::string> args) : tmp("TMPDIR", temp.path().string()), f(std::move(args)) {}

  // Launches; the first window's page loads when the pages are played.
  void launch() { f.launch(); }

  // The one report line as an object; empty when there is none.
  json::Object report() const {
    const auto& text = f.app.output;
    if (text.empty() || text.find('\n') != text.size() - 1) return {};
    auto parsed = json::parse(std::string_view(text).substr(0, text.size() - 1));
    return parsed && parsed->is_object() ? parsed->as_object() : json::Object{};
  }

  // The entries of the temporary folder whose name starts with `prefix`.
  std::vector<std::filesystem::path> scratch(std::string_view prefix) const {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
      if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
    }
    return found;
  }

  // The run's failure line onwards ("Native smoke failed: …"); empty when it did not fail.
  std::string failure() const {
    auto at = f.app.errors.find("Native smoke failed: ");
    return at == std::string::npos ? "" : f.app.errors.substr(at);
  }

  static json::Array labels(std::initializer_list<const char*> list) {
    json::Array out;
    for (const char* l : list) out.emplace_back(l);
    return out;
  }

  TempFolder temp;
  EnvGuard tmp;
  StudioFixture f;
  EditorPageDriver pages{f};
};

}  // namespace zorla::testing
