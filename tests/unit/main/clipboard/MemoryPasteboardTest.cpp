/*
 * Checks the in-memory pasteboard that other clipboard tests build on: replace and clear change it
 * at once and raise the change count, while readFirstItem answers later, through the queue.
 */
#include "main/clipboard/MemoryPasteboard.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/fakes/FakeMainQueue.h"

namespace zorla {
namespace {

TEST(MemoryPasteboardTest, countsChangesAndKeepsItemsInOrder) {
  FakeMainQueue queue;
  MemoryPasteboard board{queue};
  EXPECT_TRUE(board.types().empty());
  ASSERT_TRUE(board.replace({{{"b", "2"}, {"a", "1"}}, {{"c", "3"}}}));
  EXPECT_EQ(board.types(), (std::vector<std::string>{"b", "a"})) << "the first item's, in its order";
  EXPECT_EQ(board.items().size(), 2u);
  // The refusal applies to the next write, so the count stays at 1 from the first replace and
  // clear then makes it 2.
  board.refuseNextWrite();
  EXPECT_FALSE(board.replace({}));
  EXPECT_EQ(board.changeCount(), 1) << "a refused write changes nothing";
  EXPECT_EQ(board.items().size(), 2u);
  board.clear();
  EXPECT_TRUE(board.items().empty());
  EXPECT_EQ(board.changeCount(), 2);
}

TEST(MemoryPasteboardTest, readsWantedTypesOfTheFirstItemUpToOneByteOverTheLimit) {
  FakeMainQueue queue;
  MemoryPasteboard board{queue};
  ASSERT_TRUE(board.replace({{{"text", "abcdef"}, {"svg", "<svg/>"}, {"html", "<p>"}}, {{"other", "x"}}}));
  std::optional<PasteboardFirstItem> got;
  board.readFirstItem({"html", "text", "other", "missing"}, 4, [&](PasteboardFirstItem item) { got = std::move(item); });
  EXPECT_FALSE(got);
  queue.runUntilIdle();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->types, (std::vector<std::string>{"text", "svg", "html"}));
  // With a limit of 4, "abcdef" comes back as the five bytes "abcde"; the extra byte tells the
  // caller that the limit was passed. Entries follow the order asked for, and "other" is absent
  // because it belongs to the second item.
  EXPECT_EQ(got->read, (std::vector<PasteboardEntry>{{"html", "<p>"}, {"text", "abcde"}}));
  EXPECT_EQ(got->bytes("svg"), nullptr) << "not wanted, not read";
}

}  // namespace
}  // namespace zorla
