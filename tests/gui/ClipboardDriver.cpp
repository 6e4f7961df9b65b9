// The desktop clipboard between Zorla and another program on the same X
// display, and between two Zorla windows: a normal launch, driven in-process.
//   gui_clipboard_driver PEER
// PEER is the clipboard_peer program. It offers text, which a paste in Zorla
// turns into a text layer; it then reads Zorla's layer copy, which must offer
// our layers, SVG and text in that order (and the text to a program asking for
// the bare "text/plain"); a paste in a second window then
// gives the copied layer.
#include <gio/gio.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/clipboard/NodePasteboard.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace json = zorla::json;
namespace np = zorla::NodePasteboard;

constexpr auto kPatience = 40s;
constexpr const char* kOutsideText = "Words from another program";
constexpr const char* kLayerRows = "return document.querySelectorAll('.layer-row').length;";

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string peer) : GuiDriver(app, kPatience), peer_(std::move(peer)) {}
  ~Driver() {
    if (offering_) g_subprocess_force_exit(offering_.get());
  }

  void start() {
    waitFor([this] { return !studio().documents().empty() && window().ready(); }, "the first window is ready",
            [this] { textFromAnotherProgram(); });
  }

 private:
  zorla::Pasteboard& board() { return studio().nodePasteboard(); }
  bool boardOffers(std::string_view type) {
    for (const auto& t : board().types()) {
      if (t == type) return true;
    }
    return false;
  }

  // Runs a page script in `w` and hands its value on.
  void pageOf(DocumentWindow& w, const std::string& body, std::function<void(json::Value)> then) {
    w.web().callAsync(body, {}, [this, body, then](zorla::PageResult result) {
      if (finished_) return;
      if (!result) return finish(false, "page script failed: " + body);
      then(result->value_or(json::Value(nullptr)));
    });
  }
  // Polls a page script in `w` until it answers `expected`.
  void waitForPage(DocumentWindow& w, std::string body, json::Value expected, std::string what,
                   std::function<void()> then, int tries = 0) {
    pageOf(w, body, [this, &w, body, expected, what, then, tries](json::Value value) {
      if (value == expected) return then();
      if (tries > 200) {
        // What the page said, to tell a refused paste from a slow one.
        return pageOf(w, "return [...document.querySelectorAll('.notice-text, .layer-row')].map((n) => n.textContent);",
                      [this, what](json::Value notices) {
                        finish(false, "timed out waiting until " + what + "; notices " + zorla::Studio::json(notices));
                      });
      }
      app_.queue().after(zorla::gui::kPoll, [this, &w, body, expected, what, then, tries] {
        waitForPage(w, body, expected, what, then, tries + 1);
      });
    });
  }

  GSubprocess* spawn(std::vector<std::string> args) {
    std::vector<const char*> argv{peer_.c_str()};
    for (auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (!process) {
      finish(false, std::string("cannot start the peer: ") + error->message);
      g_error_free(error);
    }
    return process;
  }

  // The other program owns the clipboard with plain text; Paste makes it a text layer.
  void textFromAnotherProgram() {
    offering_ = zorla::GRef<GSubprocess>::adopt(spawn({"offer", std::string(np::string), kOutsideText}));
    if (!offering_) return;
    waitFor([this] { return boardOffers(np::string) && !boardOffers(np::nodes); }, "the other program's text is offered",
            [this] {
              window().command("paste");
              // The pasted layer is selected: the inspector shows its text.
              const std::string check = std::string("return document.querySelectorAll('.layer-row').length === 1 && "
                                                    "[...document.querySelectorAll('textarea')].some((t) => t.value === '") +
                                        kOutsideText + "');";
              waitForPage(window(), check, true, "the pasted text is a layer", [this] {
                std::printf("text from another program pasted as a text layer\n");
                copyLayer();
              });
            });
  }

  void copyLayer() {
    page("window.__studioCommand('select-all'); return true;", [this](json::Value) {
      window().command("copy");
      waitFor([this] { return boardOffers(np::nodes); }, "the layer copy owns the clipboard", [this] { peerReads(); });
    });
  }

  // The other program reads `type` from the clipboard; `then` gets whether it
  // could and what it printed.
  using ReadDone = void (Driver::*)(bool, const std::string&);
  struct PeerRead {
    Driver* self;
    ReadDone then;
  };
  void peerRead(std::string_view type, ReadDone then) {
    GSubprocess* reader = spawn({"read", std::string(type)});
    if (!reader) return;
    auto read = std::make_unique<PeerRead>(PeerRead{this, then});
    g_subprocess_communicate_utf8_async(reader, nullptr, nullptr, &Driver::onPeerRead, read.release());
  }

  static void onPeerRead(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<PeerRead> read(static_cast<PeerRead*>(data));
    auto process = zorla::GRef<GSubprocess>::adopt(G_SUBPROCESS(source));
    char* out = nullptr;
    GError* error = nullptr;
    const bool ok = g_subprocess_communicate_utf8_finish(process.get(), result, &out, nullptr, &error);
    std::string text = out ? out : "";
    g_free(out);
    if (error) g_error_free(error);
    (read->self->*read->then)(ok && g_subprocess_get_successful(process.get()), text);
  }

  // The other program sees our three types, in order, and our envelope.
  void peerReads() { peerRead(np::nodes, &Driver::checkRead); }

  void checkRead(bool ok, const std::string& text) {
    if (!ok) return finish(false, "the other program could not read the copy: " + text);
    std::printf("the other program read:\n%s", text.c_str());
    const std::string expected = "types: " + std::string(np::nodes) + " " + std::string(np::svg) + " " +
                                 std::string(np::string) + " " + std::string(np::plainText) + "\n";
    if (!text.starts_with(expected)) {
      return finish(false, "the layer copy does not offer exactly layers, SVG and text (UTF-8 and bare)");
    }
    if (text.find(std::string(np::nodes) + ": {\"format\":\"zorla-clipboard\"") == std::string::npos) {
      return finish(false, "the other program did not get our envelope");
    }
    // A program that asks for the bare "text/plain" gets the layer's text.
    peerRead(np::plainText, &Driver::checkPlainRead);
  }

  void checkPlainRead(bool ok, const std::string& text) {
    std::printf("asked for the bare type, the other program read:\n%s", text.c_str());
    const std::string wanted = std::string(np::plainText) + ": " + kOutsideText + "\n";
    if (!ok || text.find(wanted) == std::string::npos) {
      return finish(false, "the layer copy does not answer a request for the bare text/plain");
    }
    secondWindow();
  }

  // A second window pastes the layer the first one copied.
  void secondWindow() {
    studio().command("new");
    waitFor([this] { return studio().documents().size() == 2 && studio().documents().back()->ready(); },
            "the second window is ready", [this] {
              auto& second = *studio().documents().back();
              waitFor([this, &second] { return studio().isKey(second); }, "the second window is key", [this, &second] {
                second.command("paste");
                waitForPage(second, kLayerRows, 1, "the copied layer is pasted in the second window", [this] {
                  finish(true, "text from another program pastes as a layer, the other program reads our layer copy "
                               "as layers, SVG and text, and a second window pastes the copied layer");
                });
              });
            });
  }

  std::string peer_;
  zorla::GRef<GSubprocess> offering_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_clipboard_driver PEER\n");
    return 2;
  }
  // A plain launch: the desktop clipboard, not the private one of self-test runs.
  char* appArgv[] = {argv[0], nullptr};
  zorla::StudioApplication app(1, appArgv);
  Driver driver(app, argv[1]);
  return zorla::gui::runDriven(app, driver);
}
