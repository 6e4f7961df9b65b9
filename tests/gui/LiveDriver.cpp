// Drives the real application in-process for the GUI test of live context
// and outside changes: a saved project opens, sharing is turned on through
// the real consent sheet, an edit reaches the sidecar (private, naming the
// document, with a decodable screenshot at most 1600 wide), and a rewrite of
// the file by another program reloads the page. Prints what it saw; exits 0
// when the behaviour held, 3 when it did not.
#include <cairo.h>
#include <gtk/gtk.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "main/live/LiveContextFile.h"
#include "projectmodel/Base64.h"
#include "projectmodel/ProjectFileSafety.h"
#include "tests/gui/GuiDriver.h"
#include "tests/support/PngImage.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace fs = std::filesystem;
namespace json = zorla::json;
using zorla::gui::text;

// Bounds each wait, not the whole run: every new waitFor counts from zero in 50 ms steps, so one
// wait gives up after 800 polls.
constexpr auto kPatience = 40s;
constexpr const char* kConsent = "Share this window with local MCP tools?";

// The name goes into the JSON unescaped, so it must hold no quote or backslash. Both versions of
// the file share the id and the empty page and differ only by name, which is how rewrite() tells
// them apart.
std::string projectText(const std::string& name) {
  return R"({"format":"tessaron-ui","version":2,"id":"live-gui-1","name":")" + name +
         R"(","pages":[{"id":"p1","name":"One","nodes":[]}]})";
}

// Matches the exact primary text, so another alert is not taken for the consent sheet; null while
// it is not up, which share() polls on.
GtkMessageDialog* consentSheet() {
  return GTK_MESSAGE_DIALOG(zorla::gui::visibleToplevel([](GtkWidget* w) {
    return GTK_IS_MESSAGE_DIALOG(w) && text(GTK_MESSAGE_DIALOG(w), "text") == kConsent;
  }));
}

// The run is a chain: start(), share(), checkSidecar(), rewrite(), each begun from the callback of
// a wait or page call in the one before. A failed check calls finish() and returns, which breaks
// the chain. The callbacks capture `this`, so the driver has to outlive the main loop.
class Driver : public zorla::gui::GuiDriver {
 public:
  explicit Driver(zorla::StudioApplication& app) : GuiDriver(app, kPatience) {}
  // Runs once the main loop has returned. The error_code overload keeps a failed removal from
  // throwing out of the destructor.
  ~Driver() {
    std::error_code ec;
    if (!scratch_.empty()) fs::remove_all(scratch_, ec);
  }

  void start() {
    waitFor([this] { return !studio().documents().empty(); }, "the first window opens", [this] {
      std::string pattern = (fs::temp_directory_path() / "zorla-live-gui-XXXXXX").string();
      // mkdtemp replaces the X's in place, so the pattern must be a writable string; afterwards it
      // holds the folder's real path.
      if (!::mkdtemp(pattern.data())) return finish(false, "no scratch folder");
      scratch_ = pattern;
      file_ = scratch_ / "Live.ixa";
      std::FILE* out = std::fopen(file_.c_str(), "w");
      const std::string raw = projectText("Live");
      // fclose is checked too, since buffered bytes may fail to reach the disk only when they are
      // flushed.
      if (!out || std::fwrite(raw.data(), 1, raw.size(), out) != raw.size() || std::fclose(out) != 0) {
        return finish(false, "cannot write the project");
      }
      if (!studio().openURL(file_)) return finish(false, "the project did not open");
      shared_ = studio().documents().back();
      waitFor([this] { return live().ready() && live().state(); }, "the project's page becomes ready",
              [this] { share(); });
    });
  }

 private:
  // Valid only after start() has set shared_. The base class's window() is the first window, which
  // need not be the project's.
  DocumentWindow& live() { return *shared_; }

  // Like the base class's page(), but asks the project's window instead of the first one. An
  // answer that arrives after the verdict is dropped, and a script without a value answers null.
  void call(const std::string& body, std::function<void(json::Value)> then) {
    live().web().callAsync(body, {}, [this, body, then](zorla::PageResult result) {
      if (finished_) return;
      if (!result) return finish(false, "page script failed in " + body);
      then(result->value_or(json::Value(nullptr)));
    });
  }

  // Through the menu command, as a person turns it on, and the real sheet.
  void share() {
    // The command names no window, so the project's window is reported as key first.
    studio().windowBecameKey(live());
    studio().command("native-live-context");
    waitFor([] { return consentSheet() != nullptr; }, "the consent sheet is shown", [this] {
      auto* sheet = consentSheet();
      std::printf("consent sheet: \"%s\"\n", text(sheet, "secondary-text").c_str());
      gtk_dialog_response(GTK_DIALOG(sheet), 0);
      waitFor([this] { return live().session().shareLive; }, "sharing is on", [this] {
        call("return window.__studioCommand('insert-rectangle');", [this](json::Value) {
          // Waiting for the dirty flag passes over a sidecar written before the rectangle was
          // inserted.
          waitFor([this] { return sidecarShows(true); }, "the sidecar shows the edit", [this] { checkSidecar(); });
        });
      });
    });
  }

  // The sidecar parses and reports the page's dirty flag as `dirty`.
  bool sidecarShows(bool dirty) {
    // An unreadable or unparsable sidecar counts as "not yet", so the caller polls again. Each one
    // that parses replaces record_, so when the wait ends record_ is the very sidecar that
    // matched.
    auto bytes = zorla::ProjectFileSafety::readBounded(zorla::LiveContextFile::url(file_));
    if (!bytes) return false;
    auto parsed = json::parse(*bytes);
    if (!parsed || !parsed->is_object()) return false;
    record_ = parsed->get_object();
    return json::boolMember(record_, "dirty") == dirty;
  }

  void checkSidecar() {
    const fs::path sidecar = zorla::LiveContextFile::url(file_);
    struct stat st {};
    // lstat looks at the entry itself, not at what a link points to. The mask drops the file type
    // and keeps the permission and special bits: 0100600 becomes 0600.
    if (::lstat(sidecar.c_str(), &st) != 0) return finish(false, "the sidecar is gone");
    const auto mode = st.st_mode & 07777;
    const auto id = json::stringMember(record_, "documentId");
    const auto revision = json::stringMember(record_, "savedRevision");
    const json::Object* screenshot = json::objectMember(record_, "screenshot");
    std::printf("sidecar: mode %o, documentId \"%s\", selection %zu, screenshot %s\n", mode,
                id ? std::string(*id).c_str() : "", json::arrayMember(record_, "selection")->size(),
                screenshot ? "present" : "null");
    if (mode != 0600) return finish(false, "the sidecar is not private");
    if (id != "live-gui-1") return finish(false, "the sidecar names another document");
    // The rectangle was never saved, so the sidecar must still carry the revision the window holds
    // for the file.
    if (revision != live().session().fingerprint) return finish(false, "the sidecar's revision is not the file's");
    if (!screenshot) return finish(false, "a shown window's sidecar has no screenshot");
    auto png = zorla::Base64::decode(json::stringMember(*screenshot, "data").value_or(""));
    if (!png) return finish(false, "the screenshot is not Base64");
    zorla::CairoSurface image = zorla::testing::decodePng(*png);
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return finish(false, "the screenshot is no PNG");
    const int width = cairo_image_surface_get_width(image.get());
    const int height = cairo_image_surface_get_height(image.get());
    std::printf("screenshot: %dx%d\n", width, height);
    // For a person to look at: the screenshot as tools read it.
    if (const char* keep = std::getenv("ZORLA_LIVE_SHOT")) {
      // The copy is only an aid: failing to open it does not change the verdict.
      if (std::FILE* out = std::fopen(keep, "wb")) {
        std::fwrite(png->data(), 1, png->size(), out);
        std::fclose(out);
      }
    }
    // The decoded image must be within bounds and agree with the width the sidecar states: 1600
    // passes if the record says 1600, while 1601 fails whatever it says.
    if (width < 1 || width > 1600 || json::Value(width) != *json::member(*screenshot, "width")) {
      return finish(false, "the screenshot's width is wrong");
    }
    // Undo the edit so the page is clean and takes the outside version.
    call("return window.__studioCommand('undo');", [this](json::Value) {
      waitFor([this] { return live().state() && !live().state()->dirty; }, "the page is clean again",
              [this] { rewrite(); });
    });
  }

  void rewrite() {
    const std::string raw = projectText("Rewritten outside");
    // Nothing here tells the window about the write, so the reload has to come from the
    // application noticing the changed file.
    auto written = zorla::ProjectFileSafety::write(raw, file_, std::nullopt, false);
    if (!written) return finish(false, "the outside rewrite failed");
    // The page reports its new state before its answer reaches the window,
    // which then takes the file's revision: wait for both.
    waitFor([this, raw] {
              return live().state() && live().state()->name == "Rewritten outside" &&
                     live().session().fingerprint == zorla::ProjectFileSafety::fingerprint(raw);
            },
            "the page reloads the rewritten file as the saved revision", [this, raw] {
              // waitFor runs this in the same call in which its condition held, so state() can be
              // used without another null check.
              const bool current = live().session().fingerprint == zorla::ProjectFileSafety::fingerprint(raw);
              std::printf("reloaded: \"%s\", dirty %d, revision current %d\n", live().state()->name.c_str(),
                          live().state()->dirty, current);
              // The dirty flag was not part of the wait, so a page that reloaded but still counts
              // as edited fails here.
              if (live().state()->dirty || !current) return finish(false, "the reload is not the saved revision");
              // The same command that turned sharing on now turns it off; the run passes only once
              // the sidecar is gone.
              studio().command("native-live-context");
              waitFor([this] { return !fs::exists(zorla::LiveContextFile::url(file_)); },
                      "turning sharing off removes the sidecar",
                      [this] { finish(true, "sharing wrote the sidecar and an outside rewrite reloaded the page"); });
            });
  }

  // Stays empty until mkdtemp succeeds, which tells the destructor whether there is a folder to
  // remove.
  fs::path scratch_;
  fs::path file_;
  // Shared ownership keeps the window object alive for the later callbacks.
  std::shared_ptr<DocumentWindow> shared_;
  json::Object record_;
};

}  // namespace

int main(int argc, char** argv) {
  // Declared before the driver, which holds a reference to it, and so destroyed after it.
  zorla::StudioApplication app(argc, argv);
  Driver driver(app);
  return zorla::gui::runDriven(app, driver);
}
