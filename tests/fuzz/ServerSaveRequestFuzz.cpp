// Save requests of the page through a ready window bound to a project file
// in a scratch folder. Whatever the page sends, and whichever way the panels
// and the conflict question are answered, the request is answered exactly
// once, the window is free to save again, the folder holds only files the
// panels chose (no temporary file, no lock left behind), and the ".fig"
// source in it is never written.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "tests/fakes/FakeStudio.h"

namespace {

using namespace zorla;
namespace fs = std::filesystem;

const char* const kProject = R"({"format":"tessaron-ui","version":2,"id":"doc","pages":[]})";

struct World : testing::FakeStudio {
  fs::path scratch;

  World() {
    std::string pattern = (fs::temp_directory_path() / "zorla-save-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    scratch = pattern;
    std::ofstream(scratch / "Board.ixa") << kProject;
    std::ofstream(scratch / "Design.fig") << "fig-kiwi";
    // The page answers what the save asks or tells it, as a page that keeps
    // its own name does.
    windows.onWebCall = [this](const FakeWebPort::Call& call) {
      if (call.done) queue.post([done = call.done] { done(std::optional<json::Value>(json::Value(nullptr))); });
    };
    if (!launchStudio()) std::abort();
    auto& w = window();
    auto session = w.session();
    session.file = scratch / "Board.ixa";
    w.setSession(session);
    post(json::Object{{"type", "state"},
                      {"state", json::Object{{"id", "doc"}, {"name", "n"}, {"revision", 0}, {"dirty", false}}}});
    post(json::Object{{"type", "ready"}});
    queue.runUntilIdle();
  }
  ~World() {
    std::error_code ec;
    fs::remove_all(scratch, ec);
  }

  using FakeStudio::post;
  std::shared_ptr<PageAnswer> post(json::Value body) { return web().post(window().bridgeToken(), std::move(body)); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  // The first byte plays the person: which file the panels choose and which
  // button the conflict question gets. The rest is the request.
  const std::uint8_t person = data[0];
  auto parsed = json::parseFragment(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), 64);
  if (!parsed || !parsed->is_object()) return 0;
  auto& body = parsed->get_object();
  body["type"] = "save";
  auto answer = world.post(*parsed);

  static const char* const names[] = {"Board.ixa", "Export.bin", "Design.fig", "sub/../Other.ixa"};
  for (int round = 0; round < 8 && !answer->answered; ++round) {
    world.queue.runUntilIdle();
    if (world.panels.open() > 0) {
      if (person & 0x80) {
        world.panels.cancelNext();
      } else {
        world.panels.choose(world.scratch / names[(person >> (round % 4)) & 3]);
      }
    } else if (!world.sheets.answerNext((person >> 4) % 3)) {
      break;
    }
  }
  // However it went, every question ends and the request has its one answer.
  while (world.panels.cancelNext() || world.sheets.answerNext(0)) world.queue.runUntilIdle();
  world.queue.runUntilIdle();
  if (!answer->answered || answer->answers != 1) std::abort();
  if (world.window().saveInFlight()) std::abort();
  // Only chosen files appear: no temporary file or lock is left behind, and
  // the ".fig" source is never touched.
  for (const auto& entry : fs::directory_iterator(world.scratch)) {
    auto name = entry.path().filename().string();
    if (name != "Board.ixa" && name != "Export.bin" && name != "Design.fig" && name != "Other.ixa") std::abort();
  }
  std::ifstream fig(world.scratch / "Design.fig");
  std::string figBytes((std::istreambuf_iterator<char>(fig)), std::istreambuf_iterator<char>());
  if (figBytes != "fig-kiwi") std::abort();
  return 0;
}
