#pragma once
// A share picker that offers the applications the test lists, stays up until
// the test chooses or dismisses, and records what it opened. Answers arrive
// on the main queue as the real ones do.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "main/ports/MainQueue.h"
#include "main/ports/SharePicker.h"

namespace zorla {

class FakeSharePicker final : public SharePicker {
 public:
  struct Shown {
    const WindowPort* window = nullptr;
    std::vector<ShareService> services;
    std::function<void(std::optional<std::size_t>)> chosen;
    bool destroyed = false;
  };

  explicit FakeSharePicker(MainQueue& queue) : queue_(queue) {}

  std::vector<ShareService> applications(const std::filesystem::path& file) override {
    asked.push_back(file);
    return apps;
  }
  std::unique_ptr<SharePopup> show(WindowPort& window, std::vector<ShareService> services,
                                   std::function<void(std::optional<std::size_t>)> chosen) override {
    auto shown = std::make_shared<Shown>(Shown{&window, std::move(services), std::move(chosen), false});
    this->shown.push_back(shown);
    return std::make_unique<Popup>(*this, shown);
  }
  void open(const ShareService& service, const std::filesystem::path& file,
            std::function<void(std::optional<Error>)> done) override {
    opens.emplace_back(service, file);
    queue_.post([done = std::move(done), error = openFailure] { done(error); });
  }

  // The person picks entry `index` of picker `i`, or dismisses it.
  void choose(std::size_t i, std::optional<std::size_t> index) { answer(*shown.at(i), index); }

  std::vector<ShareService> apps;
  std::optional<Error> openFailure;
  std::vector<std::filesystem::path> asked;
  std::vector<std::shared_ptr<Shown>> shown;
  std::vector<std::pair<ShareService, std::filesystem::path>> opens;

 private:
  void answer(Shown& s, std::optional<std::size_t> index) {
    if (!s.chosen) return;
    queue_.post([chosen = std::move(s.chosen), index] { chosen(index); });
    s.chosen = nullptr;
  }

  class Popup final : public SharePopup {
   public:
    Popup(FakeSharePicker& owner, std::shared_ptr<Shown> shown) : owner_(owner), shown_(std::move(shown)) {}
    ~Popup() override {
      shown_->destroyed = true;
      shown_->chosen = nullptr;
    }
    void close() override { owner_.answer(*shown_, std::nullopt); }

   private:
    FakeSharePicker& owner_;
    std::shared_ptr<Shown> shown_;
  };

  MainQueue& queue_;
};

}  // namespace zorla
