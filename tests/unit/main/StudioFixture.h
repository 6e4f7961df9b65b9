#pragma once
// A Studio over fakes for the unit tests: FakeStudio with assertions.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tests/fakes/FakeStudio.h"

namespace zorla::testing {

class StudioFixture : public FakeStudio {
 public:
  using FakeStudio::FakeStudio;

  void launch() { ASSERT_TRUE(launchStudio()) << "the launch made no editor server"; }

  // Reports `state` and declares the page ready.
  void makeReady(DocumentWindow& w, json::Object state) {
    auto reported = post(w, json::Object{{"type", "state"}, {"state", std::move(state)}});
    ASSERT_TRUE(reported->value) << reported->error;
    auto ready = post(w, json::Object{{"type", "ready"}});
    ASSERT_TRUE(ready->value) << ready->error;
  }

  static json::Object state(std::string id, std::string name = "Board", bool dirty = false) {
    return json::Object{{"id", id}, {"name", name}, {"revision", 1}, {"dirty", dirty}};
  }
};

}  // namespace zorla::testing
