// Drives drag and drop of the real application for the GUI tests, with real
// XDND drags made by XTest on the test display. Prints what it saw; exits 0
// when the behaviour held, 3 when it did not.
//   gui_drop_driver drops   a saved project dropped on a window opens in a
//                           new window, and dropped again only comes
//                           forward; a PNG dropped on the page becomes an
//                           image layer there
//   gui_drop_driver drag-out  the export preview dragged out of the page onto a
//                           window of ours passes our gdk_drag_begin and the
//                           seam; the dropped file is named by the page and
//                           decodes to the preview image
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "main/clipboard/NodePasteboard.h"
#include "main/drops/WindowDrops.h"
#include "platform/drops/GtkDropRouter.h"
#include "platform/GtkWindowPort.h"
#include "platform/X11Windows.h"
#include "platform/drops/PageDrags.h"
#include "platform/drops/SyntheticDrop.h"
#include "projectmodel/BoundedFile.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"
#include "tests/support/PngImage.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace fs = std::filesystem;
namespace json = zorla::json;

constexpr auto kPatience = 45s;
// The names of the page's layers, in list order.
constexpr const char* kLayerNames =
    "return [...document.querySelectorAll('.layer-list li')].map((e) => e.textContent).join('|');";

fs::path fixtureFolder() { return zorla::gui::fixtureFolder("drop-fixtures"); }

// The file name and the project name are separate arguments so that a check can tell which one the
// application used. "Poster.ixa" holds "Poster Plan", and checkFile() accepts only a dropped file
// called "Poster Plan.png".
fs::path writeProject(const std::string& fileName, const std::string& id, const std::string& name) {
  return zorla::gui::writeEmptyProject(fixtureFolder() / fileName, id, name);
}

// Paints one flat colour, since only the file's name and size matter later: "photo" is what
// pollLayers() looks for among the layer names, and the width of 64 is what checkLayer() looks for
// on the canvas.
fs::path writePng(const std::string& fileName, int width, int height) {
  fs::path file = fixtureFolder() / fileName;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.9, 0.3, 0.1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, file.c_str());
  cairo_surface_destroy(surface);
  return file;
}

// Each mode is a chain of steps in which a step starts the next from its callback and finish()
// gives the verdict. Callbacks capture `this`, so the driver must outlive them, and what later
// steps need is kept in the fields.
class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::vector<std::string> args)
      : GuiDriver(app, kPatience), args_(std::move(args)) {}

  // Without arguments the mode is the empty string, which matches neither branch and ends as an
  // unknown mode. Both modes wait for the first window's page, because every later step needs a
  // running application.
  void start() {
    const std::string mode = args_.empty() ? "" : args_[0];
    if (mode == "drops") {
      return waitFor([this] { return ready(0); }, "the first window's page is ready", [this] { dropProject(); });
    }
    if (mode == "drag-out") {
      return waitFor([this] { return ready(0); }, "the first window's page is ready", [this] { openPoster(); });
    }
    finish(false, "unknown mode " + mode);
  }

 private:
  // The size is tested before the index, so a window that has not been created yet counts as not
  // ready and the function can be polled from the start.
  bool ready(std::size_t i) {
    auto& docs = studio().documents();
    return docs.size() > i && docs[i]->ready();
  }
  GtkWidget* webOf(DocumentWindow& w) { return static_cast<zorla::GtkWindowPort&>(w.window()).content().web(); }
  // Compares with fs::equivalent rather than by spelling, so two different paths to one file
  // match. Windows without a file are passed over, and null means that no window shows it; the
  // polling conditions rely on that.
  std::shared_ptr<DocumentWindow> showing(const fs::path& file) {
    for (const auto& w : studio().documents()) {
      if (w->session().file && fs::equivalent(*w->session().file, file)) return w;
    }
    return nullptr;
  }

  // Drops `files` in the middle of the first window's page.
  void dropOnFirst(std::vector<fs::path> files, std::function<void()> then) {
    GtkWidget* web = webOf(window());
    // The point is given in the web view's own coordinates: a view 800 by 600 is hit at 400, 300.
    zorla::SyntheticDrop::dropFiles(app_.queue(), files, web, gtk_widget_get_width(web) / 2.0,
                                    gtk_widget_get_height(web) / 2.0, [this, then](zorla::Result<void> dropped) {
                                      // The drop reports back later, when the run may already have
                                      // its verdict; going on then would start new steps after the
                                      // end.
                                      if (finished_) return;
                                      if (!dropped) return finish(false, "the drop failed: " + dropped.error().domain);
                                      then();
                                    });
  }

  // Expects two windows at the end: the one from launch and the one the drop opened. The count is
  // taken only once the project's page is ready.
  void dropProject() {
    plan_ = writeProject("Dropped Plan.ixa", "dropped-plan", "Dropped Plan");
    dropOnFirst({plan_}, [this] {
      waitFor([this] { return showing(plan_) && showing(plan_)->ready(); }, "the dropped project shows in a window",
              [this] {
                if (studio().documents().size() != 2) return finish(false, "the drop opened more than one window");
                std::printf("dropped project opened in window 2\n");
                // The first window in front again; the same drop only brings
                // the project's window forward.
                window().window().present();
                // This wait matters for the next step, which passes when the project's window is
                // active. That window is active at first, so without the wait the second drop
                // could seem to work before it had done anything.
                waitFor([this] { return studio().active().get() == &window(); }, "the first window is in front",
                        [this] { dropProjectAgain(); });
              });
    });
  }

  // Coming forward is not enough by itself: the count must still be two, or a second window on the
  // same file would pass as the first one.
  void dropProjectAgain() {
    dropOnFirst({plan_}, [this] {
      waitFor([this] { return studio().active() == showing(plan_); }, "the project's window comes forward", [this] {
        if (studio().documents().size() != 2) return finish(false, "dropping it again added a window");
        std::printf("dropped again: its window came forward, still 2 windows\n");
        dropPicture();
      });
    });
  }

  void dropPicture() {
    // The drop is aimed at the first window's page, and the project's window has just come forward
    // and could cover that spot, so the first window is raised again and the drop waits until it
    // is active.
    window().window().present();
    waitFor([this] { return studio().active().get() == &window(); }, "the first window is in front again", [this] {
      auto png = writePng("photo.png", 64, 48);
      dropOnFirst({png}, [this] {
        pollLayers(0);
      });
    });
  }

  // The picture becomes a layer some time after the drop, so the list is read every 100 ms until a
  // name contains "photo". It gives up once `tries` passes 200, which is a little over 20 seconds.
  // An answer that is not a string counts as an empty list.
  void pollLayers(int tries) {
    page(kLayerNames, [this, tries](json::Value v) {
      std::string names = v.is_string() ? std::string(v.as_string()) : "";
      if (names.find("photo") != std::string::npos) {
        if (studio().documents().size() != 2) return finish(false, "the picture drop opened a window");
        return checkLayer();
      }
      if (tries > 200) return finish(false, "the dropped picture never became a layer: " + names);
      after(100ms, [this, tries] { pollLayers(tries + 1); });
    });
  }

  // A layer name alone does not show that the picture's data arrived, so the width on the canvas
  // is compared with the 64 pixels writePng() was given.
  void checkLayer() {
    page("return [...document.querySelectorAll('.canvas-area image')].map((e) => e.getAttribute('width')).join(',');",
         [this](json::Value v) {
           std::string widths = v.is_string() ? std::string(v.as_string()) : "";
           std::printf("dropped picture became layer 'photo' (image widths on canvas: %s)\n", widths.c_str());
           if (widths.find("64") == std::string::npos) return finish(false, "the layer is not the 64 px picture");
           finish(true, "a project drop opens it once, a picture drop becomes a layer");
         });
  }

  // Drag out: a project whose page the export preview shows.
  void openPoster() {
    auto file = writeProject("Poster.ixa", "poster", "Poster Plan");
    // The window is looked up straight after openURL() returns, so this step relies on the new
    // document being in the list by then.
    if (!studio().openURL(file)) return finish(false, "the poster project did not open");
    poster_ = showing(file);
    waitFor([this] { return poster_->ready(); }, "the poster's page is ready", [this] {
      // Installed before any drag starts, and only records what it is handed. checkFile() later
      // expects exactly one call, at least one format, a promise, and the hook itself gone again.
      poster_->drops().smokeDragSession = [this](const zorla::DraggingItems& items) {
        ++seamCalls_;
        seamFormats_ = items.formats.size();
        seamPromise_ = items.promise != nullptr;
      };
      posterPage("document.querySelector('[aria-label=Export]').click(); return true;", [this](json::Value) {
        pollPreview(0);
      });
    });
  }

  // Runs a script in the poster's page, which is not the first window's. Answers that come after
  // the verdict are dropped, and a script without a result reaches `then` as a JSON null.
  void posterPage(const std::string& body, std::function<void(json::Value)> then) {
    poster_->web().callAsync(body, {}, [this, body, then](zorla::PageResult result) {
      if (finished_) return;
      if (!result) return finish(false, "page script failed in " + body);
      then(result->value_or(json::Value(nullptr)));
    });
  }

  // The preview's centre in the web view, and its picture's size, once shown.
  void pollPreview(int tries) {
    // An image that has not loaded has a natural width of 0, so the script returns null until
    // there are real pixels to drag and pollPreview() tries again.
    posterPage(
        "const i = document.querySelector('.export-preview img');"
        "if (!i || !i.complete || !i.naturalWidth) return null;"
        "const r = i.getBoundingClientRect();"
        "return [r.left + r.width / 2, r.top + r.height / 2, i.naturalWidth, i.naturalHeight];",
        [this, tries](json::Value v) {
          if (!v.is_array()) {
            if (tries > 200) return finish(false, "the export preview never showed");
            return after(100ms, [this, tries] { pollPreview(tries + 1); });
          }
          const auto& a = v.as_array();
          // The order follows the script's array: 0 and 1 are the centre, 2 and 3 the picture's
          // natural size. [500, 300, 1280, 720] gives a drag from 500, 300 and a file expected to
          // be 1280 by 720.
          previewWidth_ = static_cast<int>(*json::number(a[2]));
          previewHeight_ = static_cast<int>(*json::number(a[3]));
          showDropWindow(*json::number(a[0]), *json::number(a[1]));
        });
  }

  // GTK calls this through a C signal, so it is static, gets the driver as `data` and must not let
  // an exception out. Returning TRUE accepts the drop, and the filled list is what ends the wait
  // in dragPreview().
  static gboolean onDropped(GtkDropTarget*, const GValue* value, double, double, gpointer data) noexcept {
    auto* self = static_cast<Driver*>(data);
    for (const auto& uri : zorla::GtkDropRouter::uris(value)) self->dropped_.push_back(uri);
    return TRUE;
  }

  // A window of ours that takes file drops, away from the preview.
  void showDropWindow(double x, double y) {
    drop_ = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(drop_, "Drop here");
    gtk_window_set_default_size(drop_, 200, 200);
    GtkWidget* area = gtk_label_new("Drop here");
    gtk_window_set_child(drop_, area);
    // Only file lists are accepted, so a drag that offers nothing but text or image data would not
    // count as a drop here.
    GtkDropTarget* target = gtk_drop_target_new(GDK_TYPE_FILE_LIST, GDK_ACTION_COPY);
    g_signal_connect(target, "drop", G_CALLBACK(onDropped), this);
    // The widget takes over the reference to the target, so it is not released here.
    gtk_widget_add_controller(area, GTK_EVENT_CONTROLLER(target));
    gtk_window_present(drop_);
    waitFor([this, area] { return zorla::SyntheticDrop::rootPoint(area, 100, 100).has_value(); },
            "the drop window is shown", [this, area, x, y] {
              // In the screen's corner beside the document window, which
              // comes to the front when the drag presses on it.
              auto screens = zorla::X11Windows::screens(gdk_display_get_default());
              if (screens.empty()) return finish(false, "no screen");
              const auto& s = screens.front();
              const auto doc = poster_->window().frame();
              // Normally 10 pixels in from the right edge, but never over the document window. On
              // a screen 1920 wide starting at 0, a document ending at 1200 gives 1710; one ending
              // at 1800 gives 1810, and the window then runs past the edge.
              const double x0 = std::max(s.x + s.width - 210, doc.x + doc.width + 10);
              zorla::X11Windows::moveResize(drop_, zorla::WindowFrame{x0, s.y + s.height - 210, 200, 200});
              // The move is carried out by the window manager in its own time. dragPreview() works
              // out its screen points after this pause, so that they belong to the window's new
              // place.
              after(500ms, [this, area, x, y] { dragPreview(area, x, y); });
            });
  }

  void dragPreview(GtkWidget* area, double x, double y) {
    auto from = zorla::SyntheticDrop::rootPoint(webOf(*poster_), x, y);
    auto to = zorla::SyntheticDrop::rootPoint(area, 100, 100);
    if (!from || !to) return finish(false, "no screen points for the drag");
    std::printf("dragging the preview from %d,%d to %d,%d\n", from->first, from->second, to->first, to->second);
    // Read before the drag, so the condition passed to drag() below holds only when this drag, not
    // an earlier one, has reached gdk_drag_begin.
    const std::size_t before = zorla::PageDrags::interposedCalls();
    zorla::SyntheticDrop::drag(app_.queue(), *from, *to, [this](zorla::Result<void> done) {
      if (!done) return finish(false, "the drag failed: " + done.error().domain);
      std::printf("released: %zu drags passed our gdk_drag_begin, the seam saw %d\n",
                  zorla::PageDrags::interposedCalls(), seamCalls_);
      // Letting go of the button and receiving the file are separate events, so the end of the
      // drag does not yet mean that onDropped() has run.
      waitFor([this] { return !dropped_.empty(); }, "a file was dropped on our window", [this] { checkFile(); });
    }, [before] { return zorla::PageDrags::interposedCalls() > before; });
  }

  // Checks the route first and the file second, so a failure names the earliest stage that went
  // wrong: the interposed call, the seam, a local path, the name, the contents, then the size.
  void checkFile() {
    std::printf("interposed gdk_drag_begin calls: %zu; seam calls: %d (%zu formats, promise %s)\n",
                zorla::PageDrags::interposedCalls(), seamCalls_, seamFormats_, seamPromise_ ? "yes" : "no");
    if (zorla::PageDrags::interposedCalls() == 0) return finish(false, "the interposed gdk_drag_begin was never reached");
    if (seamCalls_ != 1 || !seamPromise_ || seamFormats_ == 0) return finish(false, "the drag seam did not see a file");
    if (poster_->drops().smokeDragSession) return finish(false, "the drag seam was not cleared");
    auto path = zorla::NodePasteboard::filePath(dropped_.front());
    if (!path) return finish(false, "the drop was not a local file: " + dropped_.front());
    std::printf("dropped file: %s\n", path->c_str());
    if (fs::path(*path).filename() != "Poster Plan.png") return finish(false, "the file is not named by the page");
    auto bytes = zorla::BoundedFile::read(*path, {50'000'000, zorla::Error::own("not a file", 1),
                                                  zorla::Error::own("too large", 2)});
    if (!bytes) return finish(false, "the dropped file cannot be read");
    auto image = zorla::testing::decodePng(*bytes);
    // Cairo reports a failed decode through the surface's status, so this must come before the
    // width and height are read.
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return finish(false, "the file is not a PNG");
    const int w = cairo_image_surface_get_width(image.get());
    const int h = cairo_image_surface_get_height(image.get());
    std::printf("it decodes to %dx%d; the preview is %dx%d\n", w, h, previewWidth_, previewHeight_);
    if (w != previewWidth_ || h != previewHeight_) return finish(false, "the file is not the preview image");
    finish(true, "a page drag offers a file named by the page holding the dragged image");
  }

  std::vector<std::string> args_;
  fs::path plan_;
  // Set by openPoster() and used by every later step of the drag-out mode; holding it shared keeps
  // the window object alive between callbacks.
  std::shared_ptr<DocumentWindow> poster_;
  int seamCalls_ = 0;
  std::size_t seamFormats_ = 0;
  bool seamPromise_ = false;
  int previewWidth_ = 0;
  int previewHeight_ = 0;
  GtkWindow* drop_ = nullptr;
  std::vector<std::string> dropped_;
};

}  // namespace

// The program name is passed separately, so the mode is the first entry of the list; with no
// arguments the list is empty and start() reports it.
int main(int argc, char** argv) {
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
