/*
 * Keeps the command line as a list of strings and answers each question by scanning that list
 * afresh.
 */
#include "main/studio/LaunchArguments.h"

#include <algorithm>

namespace zorla {

LaunchArguments::LaunchArguments(int argc, char** argv) {
  // A null entry becomes an empty string, since constructing std::string from null is undefined.
  for (int i = 0; i < argc; ++i) all_.emplace_back(argv[i] ? argv[i] : "");
}

bool LaunchArguments::has(std::string_view flag) const {
  return std::any_of(all_.begin(), all_.end(), [&](const std::string& a) { return a == flag; });
}

bool LaunchArguments::smoke() const {
  return std::any_of(kSelfTestFlags.begin(), kSelfTestFlags.end(), [&](std::string_view f) { return has(f); });
}

bool LaunchArguments::ignoresPersistentState() const {
  return std::any_of(all_.begin(), all_.end(), [](const std::string& a) { return a.ends_with("smoke-test"); });
}

std::vector<std::string> LaunchArguments::files() const {
  std::vector<std::string> out;
  for (std::size_t i = 1; i < all_.size(); ++i) {
    // A lone "-" counts as an option; an option's separate value would be listed as a file.
    if (!all_[i].empty() && all_[i][0] != '-') out.push_back(all_[i]);
  }
  return out;
}

std::string LaunchArguments::applicationId(std::string_view base, long pid) const {
  if (!smoke()) return std::string(base);
  // Base "app" and pid 42 give "app.SelfTest.P42".
  return std::string(base) + ".SelfTest.P" + std::to_string(pid);
}

}  // namespace zorla
