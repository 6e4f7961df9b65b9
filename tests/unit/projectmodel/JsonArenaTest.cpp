/*
 * Generates a JSON array as text, parses it with arena storage and checks that the arena changes
 * nothing a caller can see. The plain parse serves as the reference for the arena parse. The other
 * tests take objects out of an arena document, by move or by copy, and use them after the document
 * is gone or from several threads.
 */
#include "projectmodel/JsonArena.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "projectmodel/Json.h"

namespace zorla {
namespace {

// A comma goes before each item but the first, so 0 items give "[]". Item 3 is
// {"id":"n3","x":3.5,"tags":["a","b"],"on":true}.
std::string document(int items) {
  std::string text = "[";
  for (int i = 0; i < items; ++i) {
    if (i) text += ',';
    text += R"({"id":"n)" + std::to_string(i) + R"(","x":)" + std::to_string(i) + R"(.5,"tags":["a","b"],"on":true})";
  }
  return text + "]";
}

TEST(JsonArena, parsesAcrossManyBlocksExactlyAsTheDefaultStorage) {
  // Starting small forces the arena to add blocks while it parses.
  const std::string text = document(20000);
  auto plain = json::parse(text);
  auto arena = json::parse(text, json::kDefaultMaxDepth, json::makeArena(0));
  ASSERT_TRUE(plain.ok());
  ASSERT_TRUE(arena.ok());
  EXPECT_EQ(json::serialize(*arena), json::serialize(*plain));
  EXPECT_EQ(*arena, *plain);
}

TEST(JsonArena, valuesTakenOutOutliveTheDocument) {
  std::optional<json::Object> kept;
  {
    auto parsed = json::parse(document(50), json::kDefaultMaxDepth, json::makeArena(100));
    ASSERT_TRUE(parsed.ok());
    kept = std::move(parsed->as_array()[49].as_object());
  }
  EXPECT_EQ(json::stringMember(*kept, "id"), "n49");
  json::Object copy = *kept;
  kept.reset();
  EXPECT_EQ(json::serialize(copy), R"({"id":"n49","x":4.95E1,"tags":["a","b"],"on":true})");
}

TEST(JsonArena, copiesMayBeMadeOnSeveralThreadsAtOnce) {
  auto parsed = json::parse(document(200), json::kDefaultMaxDepth, json::makeArena(0));
  ASSERT_TRUE(parsed.ok());
  const json::Array& items = parsed->as_array();
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so the counters need no lock; they are read only after
  // the joins.
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        for (std::size_t i = 0; i < items.size(); i += 7) {
          json::Object copy = items[i].as_object();  // allocates from the shared arena
          if (json::stringMember(copy, "id") != "n" + std::to_string(i)) ++mismatches[t];
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace zorla
