/*
 * A test sets public members to choose what these fakes report, and reads others to see what was
 * asked. None of them uses a queue: callbacks run inside the call that causes them, or are kept
 * for the test to invoke. Font changes reach the observer given to observe(), and a server start
 * stays unfinished until the test calls the kept completion.
 */
#pragma once
// Small fakes of the application's narrow ports: defaults, the process host,
// the recent-documents list, fonts, pasteboards and the loopback server.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/AppHost.h"
#include "main/ports/Defaults.h"
#include "main/ports/EditorServer.h"
#include "main/ports/FontRegistry.h"
#include "main/ports/RecentDocuments.h"

namespace zorla {

class FakeDefaults final : public Defaults {
 public:
  std::optional<json::Value> value(std::string_view key) const override {
    // A stored value hides the registered one: with 1 registered and 2 stored under a key, this
    // returns 2. A stored JSON null still counts as found.
    if (auto* v = stored.if_contains(key)) return *v;
    if (auto* v = registered.if_contains(key)) return *v;
    return std::nullopt;
  }
  Result<void> set(std::string_view key, json::Value value) override {
    stored[key] = std::move(value);
    // Counts every set(), even one that repeats the same value; registerDefault() leaves it alone.
    ++writes;
    return {};
  }
  void registerDefault(std::string_view key, json::Value value) override { registered[key] = std::move(value); }

  json::Object stored;
  json::Object registered;
  int writes = 0;
};

class FakeAppHost final : public AppHost {
 public:
  void exit(int status) override {
    exitStatus = status;
    // Unless `really` is set, exit() returns, so the caller's next statements still run and a
    // later call overwrites the status.
    if (really) {
      std::fflush(nullptr);
      std::exit(status);
    }
  }
  void writeError(std::string_view text) override {
    errors += text;
    if (really) {
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    }
  }
  void writeOutput(std::string_view text) override { output += text; }
  void activate() override { ++activations; }
  void openInBrowser(std::string_view url) override { browsed.emplace_back(url); }
  void openThroughBus(std::string_view uri, std::function<void(std::optional<std::string>)> done) override {
    opened.emplace_back(uri);
    // Runs before openThroughBus() returns, so the caller must have its state ready first; an
    // unset busError arrives as an empty optional.
    done(busError);
  }
  std::optional<std::filesystem::path> runtimeFolder() const override { return runtime; }

  std::optional<int> exitStatus;
  std::vector<std::string> opened;
  std::optional<std::string> busError;
  // None: the run keeps no record of its share and drag folders.
  std::optional<std::filesystem::path> runtime;
  std::string errors;
  std::string output;
  int activations = 0;
  std::vector<std::string> browsed;
  // Also writes to the real standard error and really ends the process,
  // for death tests.
  bool really = false;
};

class FakeRecentDocuments final : public RecentDocuments {
 public:
  void note(const std::filesystem::path& file) override { noted.push_back(file); }
  std::vector<std::filesystem::path> noted;
};

class FakeFontRegistry final : public FontRegistry {
 public:
  std::vector<std::string> families() override { return familyNames; }
  std::vector<FontMember> members(std::string_view family) override {
    asked.emplace_back(family);
    auto found = familyMembers.find(std::string(family));
    // An unknown family gives an empty list, yet the request stays in `asked`.
    return found == familyMembers.end() ? std::vector<FontMember>{} : found->second;
  }
  Result<void> registerProcessFont(const std::filesystem::path& file) override {
    registered.push_back(file);
    // The observer runs before the result is returned, when the file is already listed.
    // familyNames and familyMembers do not change by themselves, so a test that expects new fonts
    // must edit them first.
    if (changed) changed();
    return {};
  }
  Result<void> unregisterProcessFont(const std::filesystem::path& file) override {
    unregistered.push_back(file);
    if (changed) changed();
    return {};
  }
  void observe(std::function<void()> onChange) override {
    ++observed;
    // One observer at a time: a second observe() replaces the first.
    changed = std::move(onChange);
  }
  void settle() override {
    ++settles;
    // Lets a test change the fonts or fire `changed` while the caller is still inside settle().
    if (onSettle) onSettle();
  }
  std::filesystem::path userFolder() const override { return userFonts; }
  std::filesystem::path userFonts = "/home/user/.local/share/fonts";
  std::vector<std::string> familyNames;
  std::map<std::string, std::vector<FontMember>> familyMembers;
  std::vector<std::string> asked;
  std::vector<std::filesystem::path> registered;
  std::vector<std::filesystem::path> unregistered;
  // What observe() was given: a test calls it as the desktop would.
  std::function<void()> changed;
  int observed = 0;
  int settles = 0;
  std::function<void()> onSettle;
};

// A server whose start the test finishes by hand.
class FakeEditorServer final : public EditorServer {
 public:
  void start(std::function<void(std::optional<Error>)> done) override { pending = std::move(done); }
  std::function<void(std::optional<Error>)> pending;
};

}  // namespace zorla
