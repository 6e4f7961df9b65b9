// Version links from the desktop, against the real application in-process:
// it is the running instance, with a saved project open. `gio open LINK`
// starts a second `zorla LINK` from the installed desktop entry, which hands
// the link over D-Bus to this process; the project's window then shows the
// version history. A link that is not a version link ends in the refusal
// alert. Exits 0 when that held, 3 when it did not.
//   gui_link_driver     (run by version-links.sh, which installs the entry)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/StudioApplication.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
using zorla::gui::shownAlert;
using zorla::gui::text;
namespace fs = std::filesystem;
namespace json = zorla::json;

constexpr auto kPatience = 45s;
constexpr const char* kProjectId = "gui-link-1";
constexpr const char* kProjectName = "Linked From Desktop";
// [1,"gui-link-1","snap 42"], every byte but letters and digits escaped.
constexpr const char* kLink = "zorla-version:%5B1%2C%22gui%2Dlink%2D1%22%2C%22snap%2042%22%5D";
// [2,"gui-link-1","snap"]: a format this application does not know.
constexpr const char* kBadLink = "zorla-version:%5B2%2C%22gui%2Dlink%2D1%22%2C%22snap%22%5D";

fs::path writeProject() {
  return zorla::gui::writeEmptyProject(zorla::gui::fixtureFolder("link-fixtures") / "Linked.ixa", kProjectId,
                                       kProjectName);
}

class Driver : public zorla::gui::GuiDriver {
 public:
  explicit Driver(zorla::StudioApplication& app) : GuiDriver(app, kPatience) {}

  void start() {
    waitFor([this] { return windows().size() == 1 && window().ready() && window().state() &&
                            window().state()->id == kProjectId; },
            "the saved project shows", [this] { openGoodLink(); });
  }

 private:
  const std::vector<std::shared_ptr<DocumentWindow>>& windows() { return studio().documents(); }

  // `gio open LINK`, as a browser or a chat would hand the link to the desktop.
  void gioOpen(const char* link, std::function<void()> then) {
    const char* argv[] = {"gio", "open", link, nullptr};
    GError* error = nullptr;
    auto process = zorla::GRef<GSubprocess>::adopt(g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_NONE, &error));
    if (!process) {
      std::string message = error ? error->message : "unknown";
      g_clear_error(&error);
      return finish(false, "could not start gio: " + message);
    }
    auto* pending = new Pending{this, std::move(then)};
    g_subprocess_wait_check_async(process.get(), nullptr, &Driver::opened, pending);
  }
  struct Pending {
    Driver* driver;
    std::function<void()> then;
  };
  static void opened(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
    GError* error = nullptr;
    if (!g_subprocess_wait_check_finish(G_SUBPROCESS(source), result, &error)) {
      std::string message = error ? error->message : "unknown";
      g_clear_error(&error);
      return pending->driver->finish(false, "gio open failed: " + message);
    }
    pending->then();
  }

  // Polls a page script until it answers true.
  void untilPage(const std::string& body, std::string what, std::function<void()> then,
                 std::chrono::milliseconds waited = 0ms) {
    if (finished_) return;
    if (waited >= kPatience) return finish(false, "timed out waiting until " + what);
    if (shownAlert()) {
      GtkMessageDialog* alert = shownAlert();
      return finish(false, "alert instead of " + what + ": " + text(alert, "text") + " / " +
                               text(alert, "secondary-text"));
    }
    page(body, [this, body, what, then, waited](json::Value answer) {
      if (answer.is_bool() && answer.as_bool()) return then();
      app_.queue().after(zorla::gui::kPoll, [this, body, what, then, waited] {
        untilPage(body, what, then, waited + zorla::gui::kPoll);
      });
    });
  }

  void openGoodLink() {
    std::printf("project window ready; gio open %s\n", kLink);
    gioOpen(kLink, [this] {
      untilPage(R"(const d = document.querySelector('[role="dialog"][aria-label="Version history"]');
                   return !!d && d.textContent.includes('snap 42');)",
                "the page shows the version history of \"snap 42\"", [this] {
                  std::printf("the page shows \"Version history\" for snap 42; windows open: %zu\n", windows().size());
                  if (windows().size() != 1) return finish(false, "the link opened another window");
                  page(R"(document.querySelector('[role="dialog"] [aria-label="Close dialog"]').click(); return true;)",
                       [this](json::Value) { openBadLink(); });
                });
    });
  }

  void openBadLink() {
    std::printf("gio open %s\n", kBadLink);
    gioOpen(kBadLink, [this] {
      waitFor([] { return shownAlert() != nullptr; }, "the bad link is refused", [this] {
        GtkMessageDialog* alert = shownAlert();
        std::string message = text(alert, "text");
        std::string informative = text(alert, "secondary-text");
        std::printf("alert: %s / %s\n", message.c_str(), informative.c_str());
        bool ok = message == "This version link cannot be opened." && informative == "It is not a Zorla version link.";
        gtk_dialog_response(GTK_DIALOG(alert), 0);
        finish(ok, ok ? "version links from the desktop reach their project's window; bad ones are refused"
                      : "the refusal alert is wrong");
      });
    });
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Launched as `zorla FILE` would be.
  std::vector<std::string> args{argc > 0 ? argv[0] : "gui_link_driver", writeProject().string()};
  std::vector<char*> appArgv;
  for (auto& a : args) appArgv.push_back(a.data());
  appArgv.push_back(nullptr);
  zorla::StudioApplication app(static_cast<int>(args.size()), appArgv.data());
  Driver driver(app);
  return zorla::gui::runDriven(app, driver);
}
