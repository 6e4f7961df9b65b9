#pragma once
// Save and open panels that wait for the test to answer them. Answers reach
// the code that asked on a later turn of the main queue, as real panels do.
#include <vector>

#include "main/ports/MainQueue.h"
#include "main/ports/Panels.h"

namespace zorla {

class FakePanels final : public Panels {
 public:
  explicit FakePanels(MainQueue& queue) : queue_(queue) {}

  struct Shown {
    PanelId id = 0;
    bool save = false;
    const WindowPort* window = nullptr;  // nullptr: free-standing
    SavePanelRequest saveRequest;
    OpenPanelRequest openRequest;
    PanelDone done;
    bool answered = false;
    // Ended by cancelPanel() rather than by the test's answer.
    bool cancelledByProgram = false;
  };

  PanelId beginSavePanel(WindowPort& window, SavePanelRequest request, PanelDone done) override {
    Shown s;
    s.id = ++nextId_;
    s.save = true;
    s.window = &window;
    s.saveRequest = std::move(request);
    s.done = std::move(done);
    shown.push_back(std::move(s));
    return nextId_;
  }
  PanelId beginOpenPanel(WindowPort* window, OpenPanelRequest request, PanelDone done) override {
    Shown s;
    s.id = ++nextId_;
    s.window = window;
    s.openRequest = std::move(request);
    s.done = std::move(done);
    shown.push_back(std::move(s));
    return nextId_;
  }
  void cancelPanel(PanelId id) override {
    for (auto& s : shown) {
      if (s.id == id && !s.answered) {
        s.cancelledByProgram = true;
        answer(s, PanelAnswer{});
      }
    }
  }
  bool hasPanel(const WindowPort& window) const override {
    for (const auto& s : shown) {
      if (s.window == &window && !s.answered) return true;
    }
    return false;
  }

  // Answers the oldest open panel; false when none is open.
  bool answerNext(PanelAnswer a) {
    for (auto& s : shown) {
      if (!s.answered) {
        answer(s, std::move(a));
        return true;
      }
    }
    return false;
  }
  // The user chooses `file` in the oldest open panel.
  bool choose(const std::filesystem::path& file) { return answerNext(PanelAnswer{true, {file}}); }
  bool cancelNext() { return answerNext(PanelAnswer{}); }
  int open() const {
    int n = 0;
    for (const auto& s : shown) n += s.answered ? 0 : 1;
    return n;
  }

  std::vector<Shown> shown;

 private:
  void answer(Shown& s, PanelAnswer a) {
    s.answered = true;
    if (s.done) queue_.post([done = s.done, a = std::move(a)] { done(a); });
  }
  MainQueue& queue_;
  PanelId nextId_ = 0;
};

}  // namespace zorla
