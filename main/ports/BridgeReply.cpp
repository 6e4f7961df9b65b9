/*
 * Settles a page message through its sink: copies share one State, whose flag lets only the first
 * answer through.
 */
#include "main/ports/BridgeReply.h"

namespace zorla {

BridgeReply::State::~State() {
  if (!answered && sink) sink(std::nullopt, kDropped);
}

BridgeReply::BridgeReply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

void BridgeReply::resolve(json::Value value) const {
  if (state_->answered) return;
  // Set before the sink runs, so an answer given from inside it is ignored.
  state_->answered = true;
  state_->sink(std::move(value), {});
}

void BridgeReply::reject(std::string error) const {
  if (state_->answered) return;
  state_->answered = true;
  state_->sink(std::nullopt, std::move(error));
}

bool BridgeReply::answered() const { return state_->answered; }

}  // namespace zorla
