// Drives the real application in-process through printing and sharing.
//   gui_delivery_driver print   a print to a file writes a PDF whose pages
//                               poppler counts as the completion said; a print
//                               without one puts the print dialog up as the
//                               window's sheet "Print", which ending with 0
//                               takes down; in the dialog, "Print to File"
//                               proposes the document's name and Print writes
//                               a PDF of its pages there
//   gui_delivery_driver share   a share without a selection is a private PDF,
//                               with one a PNG in a new folder that replaced
//                               the first; a presented share shows the picker
//                               with at least one service and counts them;
//                               its Copy puts the file on the clipboard, where
//                               xclip finds it, and the file stays until xclip
//                               takes the clipboard over
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <gtk/gtkunixprint.h>
#include <poppler.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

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

// Watches how many services the share picker offers, as a person sees them.
class SharePickerWatch final : public zorla::SelfTestHooks {
 public:
  void shareServicesOffered(int count) override { offered = count; }
  std::optional<int> offered;
};

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  void start() {
    studio().installSelfTest(watch_);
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
    window().delivery().printDocument(destination, [this, destination](int pages) {
      const int found = popplerPages(destination);
      std::printf("print to a file: completion %d pages, poppler reads %d\n", pages, found);
      if (pages < 1 || found != pages) return finish(false, "the printed PDF's pages differ from the completion's");
      window().delivery().printDocument(std::nullopt, {});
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
    }, "the print dialog goes", [this] { printToFileThroughTheDialog(); });
  }

  static GtkPrintUnixDialog* printDialogUp() {
    GtkWidget* dialog = zorla::gui::visibleToplevel([](GtkWidget* w) { return GTK_IS_PRINT_UNIX_DIALOG(w); });
    return dialog ? GTK_PRINT_UNIX_DIALOG(dialog) : nullptr;
  }

  // Selects the row of the printer named `name` in the dialog's list, as a
  // click on it does; false while the list does not show it yet.
  static bool choosePrinter(GtkWidget* widget, const std::string& name) {
    if (GTK_IS_TREE_VIEW(widget)) {
      GtkTreeModel* model = gtk_tree_view_get_model(GTK_TREE_VIEW(widget));
      const int columns = model ? gtk_tree_model_get_n_columns(model) : 0;
      GtkTreeIter row;
      for (bool more = model && gtk_tree_model_get_iter_first(model, &row); more;
           more = gtk_tree_model_iter_next(model, &row)) {
        for (int c = 0; c < columns; ++c) {
          if (!g_type_is_a(gtk_tree_model_get_column_type(model, c), G_TYPE_OBJECT)) continue;
          GObject* object = nullptr;
          gtk_tree_model_get(model, &row, c, &object, -1);
          const bool found = object && GTK_IS_PRINTER(object) && gtk_printer_get_name(GTK_PRINTER(object)) == name;
          if (object) g_object_unref(object);
          if (!found) continue;
          gtk_tree_selection_select_iter(gtk_tree_view_get_selection(GTK_TREE_VIEW(widget)), &row);
          return true;
        }
      }
    }
    if (GTK_IS_COLUMN_VIEW(widget) || GTK_IS_LIST_VIEW(widget)) {
      GtkSelectionModel* model = GTK_IS_COLUMN_VIEW(widget) ? gtk_column_view_get_model(GTK_COLUMN_VIEW(widget))
                                                            : gtk_list_view_get_model(GTK_LIST_VIEW(widget));
      const guint count = model ? g_list_model_get_n_items(G_LIST_MODEL(model)) : 0;
      for (guint i = 0; i < count; ++i) {
        GObject* item = static_cast<GObject*>(g_list_model_get_item(G_LIST_MODEL(model), i));
        const bool found = item && GTK_IS_PRINTER(item) && gtk_printer_get_name(GTK_PRINTER(item)) == name;
        if (item) g_object_unref(item);
        if (found) return gtk_selection_model_select_item(model, i, TRUE);
      }
    }
    for (GtkWidget* c = gtk_widget_get_first_child(widget); c; c = gtk_widget_get_next_sibling(c)) {
      if (choosePrinter(c, name)) return true;
    }
    return false;
  }

  // As a person does: "Print to File" in the dialog's list, then Print. The
  // file is named after the document, in the Documents folder (the test
  // bed's own, see main), and holds the document's pages.
  void printToFileThroughTheDialog() {
    window().delivery().printDocument(std::nullopt, {});
    waitFor([this] { return window().showsSheet() && printDialogUp(); }, "the print dialog is up again", [this] {
      waitFor([] { return choosePrinter(GTK_WIDGET(printDialogUp()), "Print to File"); },
              "the dialog lists Print to File", [this] {
        waitFor([] {
          GtkPrinter* printer = gtk_print_unix_dialog_get_selected_printer(printDialogUp());
          return printer && gtk_printer_is_virtual(printer);
        }, "the dialog chose Print to File", [this] {
          GtkPrintSettings* chosen = gtk_print_unix_dialog_get_settings(printDialogUp());
          const char* uri = gtk_print_settings_get(chosen, GTK_PRINT_SETTINGS_OUTPUT_URI);
          const std::string output = uri ? uri : "";
          g_object_unref(chosen);
          const fs::path expected = scratch() / "Delivery Check.pdf";
          gchar* expectedUri = g_filename_to_uri(expected.c_str(), nullptr, nullptr);
          const bool named = expectedUri && output == expectedUri;
          g_free(expectedUri);
          std::printf("Print to File proposes %s\n", output.c_str());
          if (!named) return finish(false, "the proposed output is not the document's name");
          fs::remove(expected);
          screenshot();
          if (!sheets().endSheet(window().window(), 1)) return finish(false, "Print could not be pressed");
          waitFor([this, expected] { return !window().showsSheet() && popplerPages(expected) > 0; },
                  "the printed file appears", [this, expected] {
                    const int pages = popplerPages(expected);
                    std::printf("print to file through the dialog: poppler reads %d pages\n", pages);
                    if (pages != 1) return finish(false, "the printed file does not hold the document's one page");
                    finish(true, "printing writes the pages, shows the dialog as a sheet and prints to its printer");
                  });
        });
      });
    });
  }

  void share() {
    page("await window.__studioCommand('deselect'); return true;", [this](json::Value) {
      window().delivery().shareDocument("share", false, [this](const fs::path& first) {
        const int pages = popplerPages(first);
        std::printf("first share: %s, %d PDF pages, mode %o, folder mode %o\n", first.c_str(), pages, modeOf(first),
                    modeOf(first.parent_path()));
        if (first.extension() != ".pdf" || pages != 1) return finish(false, "a plain share is not a PDF of the page");
        if (modeOf(first) != 0600 || modeOf(first.parent_path()) != 0700) return finish(false, "the share is not private");
        page("await window.__studioCommand('select-all'); return true;", [this, first](json::Value) {
          window().delivery().shareDocument("share", false, [this, first](const fs::path& second) {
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
    watch_->offered.reset();
    window().delivery().shareDocument("share", true, {});
    waitFor([this] { return watch_->offered.has_value() && window().delivery().sharePicker(); },
            "the share picker opens", [this] {
              const int count = *watch_->offered;
              GtkWidget* content = static_cast<zorla::GtkWindowPort&>(window().window()).content().widget();
              GtkWidget* popover = nullptr;
              for (GtkWidget* c = gtk_widget_get_first_child(content); c; c = gtk_widget_get_next_sibling(c)) {
                if (GTK_IS_POPOVER(c) && gtk_widget_get_mapped(c)) popover = c;
              }
              std::printf("share picker: %d services, popover %s\n", count, popover ? "shown" : "not shown");
              if (count < 1 || !popover) return finish(false, "the picker offers nothing or is not shown");
              screenshot();
              GtkWidget* copy = nullptr;
              for (GtkWidget* w = popover; w;) {
                if (GTK_IS_BUTTON(w) && gtk_button_get_label(GTK_BUTTON(w)) &&
                    std::string(gtk_button_get_label(GTK_BUTTON(w))) == "Copy") {
                  copy = w;
                  break;
                }
                // Depth first through the popover's widgets.
                GtkWidget* next = gtk_widget_get_first_child(w);
                while (!next && w && w != popover) {
                  next = gtk_widget_get_next_sibling(w);
                  if (!next) w = gtk_widget_get_parent(w);
                }
                w = next;
              }
              if (!copy) return finish(false, "the picker has no Copy");
              g_signal_emit_by_name(copy, "clicked");
              waitFor([this] { return studio().clipboardShareFolder().has_value(); },
                      "Copy puts the file on the clipboard", [this] { pasteElsewhere(); });
            });
  }

  // Another program reads what it would paste, then takes the clipboard
  // over: the shared file stays while the clipboard offers it, and goes then.
  void pasteElsewhere() {
    const fs::path folder = *studio().clipboardShareFolder();
    run({"xclip", "-selection", "clipboard", "-o", "-t", "text/uri-list"}, "");
    waitFor([this] { return outside_.has_value(); }, "xclip reads the clipboard", [this, folder] {
      std::printf("xclip pastes %s", outside_->c_str());
      fs::path file;
      for (const auto& e : fs::directory_iterator(folder)) file = e.path();
      gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
      const bool offered = uri && outside_->find(uri) != std::string::npos;
      g_free(uri);
      if (!offered || fs::file_size(file) == 0) return finish(false, "the clipboard does not offer the shared file");
      // Our own write must not count as the clipboard changing hands.
      after(std::chrono::milliseconds(1500), [this, folder] {
        if (!fs::exists(folder)) return finish(false, "the shared file went while the clipboard still offered it");
        outside_.reset();
        run({"xclip", "-selection", "clipboard", "-i"}, "someone else's text");
        waitFor([folder] { return !fs::exists(folder); }, "the shared file goes when the clipboard changes hands",
                [this] {
                  std::printf("another program took the clipboard: the shared folder is gone\n");
                  finish(true, "sharing writes private files, offers them, and keeps a copied one while it is offered");
                });
      });
    });
  }

  // Runs an outside program with `input`, keeping its output in outside_.
  void run(std::vector<const char*> argv, std::string input) {
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_newv(argv.data(),
                                             GSubprocessFlags(G_SUBPROCESS_FLAGS_STDIN_PIPE |
                                                              G_SUBPROCESS_FLAGS_STDOUT_PIPE),
                                             &error);
    if (!process) {
      outside_ = std::string("(could not run: ") + (error ? error->message : "?") + ")";
      g_clear_error(&error);
      return;
    }
    g_subprocess_communicate_utf8_async(process, input.c_str(), nullptr, &Driver::ran, this);
  }

  static void ran(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Driver*>(data);
    char* out = nullptr;
    g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &out, nullptr, nullptr);
    self->outside_ = out ? out : "";
    g_free(out);
    g_object_unref(source);
  }

  std::optional<std::string> outside_;

  std::string mode_;
  std::shared_ptr<SharePickerWatch> watch_ = std::make_shared<SharePickerWatch>();
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_delivery_driver print|share\n");
    return 2;
  }
  std::string mode = argv[1];
  // The test bed's own Documents folder, where a print to a file goes unless
  // the person picks another: never a real home's.
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) {
    std::ofstream(fs::path(config) / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << scratch().string() << "\"\n";
  }
  char* appArgv[] = {argv[0], nullptr};
  zorla::StudioApplication app(1, appArgv);
  Driver driver(app, mode);
  return zorla::gui::runDriven(app, driver);
}
