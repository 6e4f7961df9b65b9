#pragma once
// The answer to one page message: a value that resolves the page's promise or
// an error text that rejects it. Copies share one answer; the first answer
// wins and later ones are ignored, so a message is never answered twice. A
// message whose every copy is dropped unanswered is rejected, so the page's
// promise always settles.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "projectmodel/Json.h"

namespace zorla {

class BridgeReply {
 public:
  // Receives the value (nullopt for an error) or the error text.
  using Sink = std::function<void(std::optional<json::Value> value, std::string error)>;
  static constexpr const char* kDropped = "The request was not answered";

  explicit BridgeReply(Sink sink);

  void resolve(json::Value value) const;
  void reject(std::string error) const;
  bool answered() const;

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    ~State();
    Sink sink;
    bool answered = false;
  };
  std::shared_ptr<State> state_;
};

}  // namespace zorla
