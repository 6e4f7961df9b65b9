/*
 * Alerts are appended to `shown` and stay there once answered, while attached sheets live in a map
 * by window and leave it when ended or detached. hasSheet() looks at both, so code that asks
 * whether a window is busy sees either kind. Answers run the callback at once, inside the
 * answering call, with no queue between.
 */
#pragma once
// Alerts and sheets that wait for the test to answer them.
#include <map>
#include <optional>
#include <vector>

#include "main/ports/Sheets.h"

namespace zorla {

class FakeSheets final : public Sheets {
 public:
  struct Shown {
    Alert alert;
    AlertDone done;
    const WindowPort* window = nullptr;  // nullptr: application-modal
    bool answered = false;
  };

  void beginSheet(WindowPort& window, Alert alert, AlertDone done) override {
    shown.push_back(Shown{std::move(alert), std::move(done), &window, false});
  }
  void runModal(Alert alert, AlertDone done) override {
    shown.push_back(Shown{std::move(alert), std::move(done), nullptr, false});
  }
  bool hasSheet(const WindowPort& window) const override {
    if (attached.count(&window)) return true;
    for (const auto& s : shown) {
      if (s.window == &window && !s.answered) return true;
    }
    return false;
  }
  bool hasModal() const override {
    for (const auto& s : shown) {
      if (!s.window && !s.answered) return true;
    }
    return false;
  }
  bool clickSheetButton(WindowPort& window, int index) override {
    // Alerts only: with just an attached sheet on the window, hasSheet() is true but this returns
    // false; endSheet() ends that kind.
    for (auto& s : shown) {
      if (s.window == &window && !s.answered) {
        answer(s, index);
        return true;
      }
    }
    return false;
  }
  // Answers the oldest open alert (sheet or modal).
  bool answerNext(int index) {
    for (auto& s : shown) {
      if (!s.answered) {
        answer(s, index);
        return true;
      }
    }
    return false;
  }

  void attachSheet(WindowPort& window, SheetInfo info, SheetRespond respond) override {
    // Replaces a sheet already attached to this window, whose respond is dropped uncalled.
    attached[&window] = Attached{std::move(info), std::move(respond)};
  }
  void detachSheet(const WindowPort& window) override { attached.erase(&window); }
  std::optional<SheetInfo> attachedSheet(const WindowPort& window) const override {
    auto it = attached.find(&window);
    if (it == attached.end()) return std::nullopt;
    return it->second.info;
  }
  bool endSheet(WindowPort& window, int response) override {
    auto it = attached.find(&window);
    if (it == attached.end()) return false;
    SheetRespond respond = std::move(it->second.respond);
    // Erased before the callback runs, so the callback finds this sheet gone and can attach
    // another that stays.
    attached.erase(it);
    if (respond) respond(response);
    return true;
  }

  struct Attached {
    SheetInfo info;
    SheetRespond respond;
  };

  std::vector<Shown> shown;
  std::map<const WindowPort*, Attached> attached;

 private:
  static void answer(Shown& s, int index) {
    // Marked first, so a callback that asks hasSheet() or hasModal() no longer counts this alert.
    s.answered = true;
    if (s.done) s.done(index);
  }
};

}  // namespace zorla
