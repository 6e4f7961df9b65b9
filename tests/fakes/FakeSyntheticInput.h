/*
 * Each kind of event goes into its own list with the view and arguments it was given, and nothing
 * is done to the view itself. Mouse, key and scroll calls report their result at once, while a
 * file drop keeps its completion for later. Order is kept within a list but not between lists, so
 * they cannot show whether a key came before a click.
 */
#pragma once
// Synthetic input that records every event it is asked for, and fails them
// all while `failure` is set.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "main/ports/SyntheticInput.h"

namespace zorla {

class FakeSyntheticInput final : public SyntheticInput {
 public:
  struct Mouse {
    const WebPort* view;
    MouseEventType type;
    double x;
    double y;
    std::uint32_t modifiers;
  };
  struct Key {
    const WebPort* view;
    std::string characters;
    std::uint16_t keyCode;
    std::uint32_t modifiers;
  };

  struct Scroll {
    const WebPort* view;
    double x;
    double y;
    int value;
    std::uint32_t modifiers;
  };

  Result<void> mouse(WebPort& view, MouseEventType type, double x, double y, std::uint32_t modifiers) override {
    mice.push_back({&view, type, x, y, modifiers});
    // Checked after recording, so a failed event is still listed; `failure` stays set until the
    // test clears it.
    if (failure) return *failure;
    return {};
  }
  Result<void> key(WebPort& view, std::string_view characters, std::uint16_t keyCode,
                   std::uint32_t modifiers) override {
    // Copied because the text behind the string_view may not outlive the call.
    keys.push_back({&view, std::string(characters), keyCode, modifiers});
    if (failure) return *failure;
    return {};
  }

  // Drops are held until the test answers them.
  struct Drop {
    const WebPort* view;
    std::vector<std::filesystem::path> files;
    double x;
    double y;
    std::function<void(Result<void>)> done;
  };
  void dropFiles(WebPort& view, std::vector<std::filesystem::path> files, double x, double y,
                 std::function<void(Result<void>)> done) override {
    // `failure` is not consulted here: the test calls `done` with a success or an error of its
    // choice.
    drops.push_back({&view, std::move(files), x, y, std::move(done)});
  }

  Result<void> scroll(WebPort& view, double x, double y, int value, std::uint32_t modifiers) override {
    scrolls.push_back({&view, x, y, value, modifiers});
    if (failure) return *failure;
    return {};
  }

  std::vector<Mouse> mice;
  std::vector<Drop> drops;
  std::vector<Key> keys;
  std::vector<Scroll> scrolls;
  std::optional<Error> failure;
};

}  // namespace zorla
