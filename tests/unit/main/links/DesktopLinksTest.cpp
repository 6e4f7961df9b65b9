// Which arguments and URIs the desktop hands over are links, and that they
// reach the receiver untouched.
#include "main/links/DesktopLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fakes/FakeMainQueue.h"

namespace zorla {
namespace {

TEST(DesktopLinksTest, linksOfTheRegisteredSchemeReachTheReceiverByteForByte) {
  FakeMainQueue queue;
  DesktopLinks links(queue);
  EXPECT_FALSE(links.offer("zorla-version:[1]")) << "nothing is a link before registration";
  std::vector<std::string> received;
  // The receiver only collects, so the order and the exact bytes can be compared at the end.
  links.deliverLinks("zorla-version", [&](std::string link) { received.push_back(std::move(link)); });

  struct Case {
    std::string text;
    bool link;
  };
  // The scheme matches in any letter case and needs its colon, right at the start of the text. The
  // entry with a zero byte passes its length, 14 for the prefix plus 3, because a plain C string
  // would end at the zero.
  const Case cases[] = {
      {"zorla-version:%5B1%2C%22a%22%2C%22b%22%5D", true},
      {"zorla-version:", true},
      {"ZORLA-Version:[1]", true},
      {std::string("zorla-version:a\0b", 17), true},
      {"zorla-version", false},
      {"zorla-versions:[1]", false},
      {"/home/me/zorla-version:[1].ixa", false},
      {"file:///home/me/Plan.ixa", false},
      {"Plan.ixa", false},
      {"", false},
  };
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    // The answer comes at once, although delivery waits for the queue.
    EXPECT_EQ(links.offer(c.text), c.link) << c.text;
    if (c.link) expected.push_back(c.text);
  }
  EXPECT_TRUE(received.empty()) << "links arrive on the next turn";
  queue.runUntilIdle();
  EXPECT_EQ(received, expected);
}

}  // namespace
}  // namespace zorla
