// Drives the real application in-process through printing and sharing.
//   gui_delivery_driver print   a print to a file writes a PDF whose pages
//                               poppler counts as the completion said; a print
//                               without one puts the print dialog up as the
//                               window's sheet "Print", which ending with 0
//                               takes down
//   gui_delivery_driver share   a share without a selection is a private PDF,
//                               with one a PNG in a new folder that replaced
//                               the first; a presented share shows the picker
//                               with at least one service and counts them;
//                               closing the picker forgets it
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <gtk/gtkunixprint.h>
#include <poppler.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/GtkWindowPort.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace json = zorla::json;
namespace fs = std::filesystem;

constexpr auto kPatience = 40s;

// Two layers on one page, so that a selection is a part of the page.
constexpr const char* kProject =
    R"({"format":"tessaron-ui","version":2,"id":"gui-delivery","name":"Delivery Check","pages":[{"id":"page-1",)"
    R"("name":"Page 1","nodes":[{"id":"a","type":"rectangle","name":"A","x":0,"y":0,"width":200,"height":100,)"
    R"("fill":"#ff0000"},{"id":"b","type":"ellipse","name":"B","x":300,"y":0,"width":80,"height":80,"fill":"#0000ff"}]}]})";

fs::path scratch() { return zorla::gui::fixtureFolder("delivery-fixtures"); }

// Pages poppler finds in `file`; -1 when it is no PDF.
int popplerPages(const fs::path& file) {
  GError* error = nullptr;
  char* uri = g_filename_to_uri(file.c_str(), nullptr, &error);
  if (!uri) {
    g_clear_error(&error);
    return -1;
  }
  PopplerDocument* document = poppler_document_new_from_file(uri, nullptr, &error);
  g_free(uri);
  g_clear_error(&error);
  if (!document) return -1;
  int pages = poppler_document_get_n_pages(document);
  g_object_unref(document);
  return pages;
}

// A picture of the test display, when one is asked for (ZORLA_GUI_SCREENSHOT names the file).
void screenshot() {
  const char* shot = std::getenv("ZORLA_GUI_SCREENSHOT");
  if (!shot) return;
  std::string command = "import -window root '" + std::string(shot) + "'";
  if (std::system(command.c_str()) != 0) std::printf("screenshot failed\n");
}

unsigned modeOf(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  void start() {
    waitFor([this] { return !studio().documents().empty() && window().ready(); }, "the first page is ready", [this] {
      page("return await window.__studioDocument(raw);", json::Object{{"raw", kProject}}, [this](json::Value) {
        waitFor([this] { return window().state() && window().state()->name == "Delivery Check"; },
                "the project is shown", [this] {
                  if (mode_ == "print") return print();
                  if (mode_ == "share") return share();
                  finish(false, "unknown mode " + mode_);
                });
      });
    });
  }

 private:
  zorla::Sheets& sheets() { return studio().services().sheets; }

  void print() {
    const fs::path destination = scratch() / "Printed.pdf";
    fs::remove(destination);
    window().printDocument(destination, [this, destination](int pages) {
      const int found = popplerPages(destination);
      std::printf("print to a file: completion %d pages, poppler reads %d\n", pages, found);
      if (pages < 1 || found != pages) return finish(false, "the printed PDF's pages differ from the completion's");
      window().printDocument(std::nullopt, {});
      waitFor([this] { return sheets().attachedSheet(window().window()).has_value(); }, "the print dialog is up",
              [this] { printDialog(); });
    });
  }

  void printDialog() {
    auto sheet = sheets().attachedSheet(window().window());
    GtkWidget* dialog = zorla::gui::visibleToplevel([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); });
    GtkWindow* parent = static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow();
    std::printf("print dialog: sheet \"%s\" of kind %s; a visible dialog %s, modal %d, transient for the window %d\n",
                sheet->title.c_str(), sheet->kind.c_str(), dialog ? "is up" : "is missing",
                dialog ? gtk_window_get_modal(GTK_WINDOW(dialog)) : 0,
                dialog ? gtk_window_get_transient_for(GTK_WINDOW(dialog)) == parent : 0);
    if (sheet->title != "Print" || sheet->kind != "GtkPrintUnixDialog") return finish(false, "the sheet is not Print");
    if (!dialog || !gtk_window_get_modal(GTK_WINDOW(dialog)) || gtk_window_get_transient_for(GTK_WINDOW(dialog)) != parent) {
      return finish(false, "the print dialog is not a modal dialog of its window");
    }
    if (!window().showsSheet()) return finish(false, "the window does not count the dialog as its sheet");
    screenshot();
    if (!sheets().endSheet(window().window(), 0)) return finish(false, "the sheet could not be ended");
    waitFor([this] {
      return !window().showsSheet() &&
             !zorla::gui::visibleToplevel([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); });
    }, "the print dialog goes", [this] { finish(true, "printing writes the pages and shows the dialog as a sheet"); });
  }

  void share() {
    page("await window.__studioCommand('deselect'); return true;", [this](json::Value) {
      window().shareDocument("share", false, [this](const fs::path& first) {
        const int pages = popplerPages(first);
        std::printf("first share: %s, %d PDF pages, mode %o, folder mode %o\n", first.c_str(), pages, modeOf(first),
                    modeOf(first.parent_path()));
        if (first.extension() != ".pdf" || pages != 1) return finish(false, "a plain share is not a PDF of the page");
        if (modeOf(first) != 0600 || modeOf(first.parent_path()) != 0700) return finish(false, "the share is not private");
        page("await window.__studioCommand('select-all'); return true;", [this, first](json::Value) {
          window().shareDocument("share", false, [this, first](const fs::path& second) {
            GError* error = nullptr;
            GdkTexture* texture = gdk_texture_new_from_filename(second.c_str(), &error);
            g_clear_error(&error);
            std::printf("second share: %s, an image of %dx%d; first folder %s\n", second.c_str(),
                        texture ? gdk_texture_get_width(texture) : 0, texture ? gdk_texture_get_height(texture) : 0,
                        fs::exists(first.parent_path()) ? "still there" : "gone");
            const bool image = texture != nullptr;
            if (texture) g_object_unref(texture);
            if (second.extension() != ".png" || !image) return finish(false, "a share of a selection is not a PNG");
            if (fs::exists(first.parent_path())) return finish(false, "the first share's folder is still there");
            present();
          });
        });
      });
    });
  }

  void present() {
    studio().hooks().smokeShareServices.reset();
    window().shareDocument("share", true, {});
    waitFor([this] { return studio().hooks().smokeShareServices.has_value() && window().sharePicker(); },
            "the share picker opens", [this] {
              const int count = *studio().hooks().smokeShareServices;
              GtkWidget* content = static_cast<zorla::GtkWindowPort&>(window().window()).content().widget();
              GtkWidget* popover = nullptr;
              for (GtkWidget* c = gtk_widget_get_first_child(content); c; c = gtk_widget_get_next_sibling(c)) {
                if (GTK_IS_POPOVER(c) && gtk_widget_get_mapped(c)) popover = c;
              }
              std::printf("share picker: %d services, popover %s\n", count, popover ? "shown" : "not shown");
              if (count < 1 || !popover) return finish(false, "the picker offers nothing or is not shown");
              screenshot();
              window().sharePicker()->close();
              waitFor([this] { return window().sharePicker() == nullptr; }, "the closed picker is forgotten",
                      [this] { finish(true, "sharing writes private files and offers them in the picker"); });
            });
  }

  std::string mode_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_delivery_driver print|share\n");
    return 2;
  }
  std::string mode = argv[1];
  char* appArgv[] = {argv[0], nullptr};
  zorla::StudioApplication app(1, appArgv);
  Driver driver(app, mode);
  return zorla::gui::runDriven(app, driver);
}
