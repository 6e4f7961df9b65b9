/*
 * Pins down that a reply delivers one answer however many copies share it, and that dropping it
 * unanswered delivers a rejection.
 */
#include "main/ports/BridgeReply.h"

#include <gtest/gtest.h>

namespace zorla {
namespace {

struct Sink {
  int calls = 0;
  std::optional<json::Value> value;
  std::string error;
  BridgeReply reply() {
    return BridgeReply([this](std::optional<json::Value> v, std::string e) {
      ++calls;
      value = std::move(v);
      error = std::move(e);
    });
  }
};

TEST(BridgeReplyTest, firstAnswerWinsAcrossCopies) {
  Sink sink;
  {
    BridgeReply reply = sink.reply();
    BridgeReply copy = reply;
    copy.resolve(true);
    reply.reject("late");
    reply.resolve(false);
    EXPECT_TRUE(reply.answered());
  }
  // Read after both copies are destroyed, so a destructor that answered again would show here as a
  // second call.
  EXPECT_EQ(sink.calls, 1);
  EXPECT_EQ(sink.value, json::Value(true));
}

TEST(BridgeReplyTest, aReplyDroppedUnansweredRejectsThePage) {
  Sink sink;
  { BridgeReply reply = sink.reply(); }
  EXPECT_EQ(sink.calls, 1);
  EXPECT_FALSE(sink.value);
  EXPECT_EQ(sink.error, BridgeReply::kDropped);
}

}  // namespace
}  // namespace zorla
