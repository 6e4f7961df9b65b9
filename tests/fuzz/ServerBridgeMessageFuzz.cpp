// Page messages through a ready document window's bridge: whatever the page
// posts, the window answers exactly once and nothing breaks.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "tests/fakes/FakeStudio.h"

namespace {

using namespace zorla;

struct World : testing::FakeStudio {
  World() {
    fonts.familyNames = {"B", "A"};
    if (!launchStudio()) std::abort();
    windowPort().becomeKey();
    check(post(json::Object{{"type", "state"},
                            {"state", json::Object{{"id", "doc"}, {"name", "n"}, {"revision", 0}, {"dirty", false}}}}));
    check(post(json::Object{{"type", "ready"}}));
  }

  using FakeStudio::post;
  std::shared_ptr<PageAnswer> post(json::Value body) { return web().post(window().bridgeToken(), std::move(body)); }
  std::shared_ptr<PageAnswer> postEnvelope(json::Value envelope) { return web().postEnvelope(std::move(envelope)); }
  static void check(const std::shared_ptr<PageAnswer>& answer) {
    // Answered once: "open" and "save" once their panel has ended, every
    // other message before dispatch returns. Never twice.
    if (answer->answers > 1) std::abort();
    if (!answer->answered) std::abort();
  }
  // Back to one window and an empty queue, so runs do not pile up state.
  void settle() {
    while (studio->documents().size() > 1) {
      static_cast<FakeWindowPort&>(studio->documents().back()->window()).userClose();
    }
    queue.runUntilIdle();
    // Panels and questions end as a person cancelling them would.
    while (panels.cancelNext() || sheets.answerNext(0)) queue.runUntilIdle();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = json::parseFragment(text, 64);
  if (!parsed) return 0;
  if (parsed->is_object() && parsed->get_object().contains("type")) {
    auto& body = parsed->get_object();
    // Give clipboard messages the window's real nonce half of the time, so
    // the fuzzer gets past the gate.
    if (size % 2 == 0 && body.contains("nonce")) body["nonce"] = world.studio->documents().front()->clipboardNonce();
    auto answer = world.post(*parsed);
    world.settle();
    World::check(answer);
  } else {
    auto answer = world.postEnvelope(*parsed);
    world.settle();
    World::check(answer);
  }
  return 0;
}
