// Drives the real application in-process to save the export dialog's files
// where outside programs can read them: a normal launch, the acceptance
// fixture loaded, everything selected, then PNG, JPG, SVG and PDF exported
// through the page's own dialog, each save panel answered with FOLDER and
// the name the page proposed. Prints what it saved; exits 0 when all four
// files were written, 3 otherwise.
//   gui_export_driver FOLDER
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "projectmodel/Json.h"  // before X11, whose macros clash with it
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = zorla::json;
using zorla::gui::shownFileChooser;

constexpr auto kPatience = 40s;

struct Export {
  std::string format;
  std::string control;
  std::string file;
};

const std::vector<Export> kExports = {
    {"png", "Export PNG", "Exports.png"},
    {"jpg", "Export JPG", "Exports.jpg"},
    {"svg", "Export SVG", "Exports.svg"},
    {"", "Export PDF", "Exports.pdf"},
};

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, fs::path folder) : GuiDriver(app, kPatience), folder_(std::move(folder)) {}

  void start() {
    waitFor([this] { return !studio().documents().empty() && window().ready(); }, "the page becomes ready", [this] {
      auto project = zorla::Studio::acceptanceDocument("accept-export", "Exports");
      page("if(!(await window.__studioDocument(" + zorla::Studio::json(json::Value(project)) +
               ")))throw new Error('refused');return true;",
           [this](json::Value) { next(0); });
    });
  }

 private:
  // Opens the dialog with everything selected, picks the format and clicks
  // its export control, as a person would.
  void next(std::size_t index) {
    if (index == kExports.size()) return finish(true, "the export dialog saved all four files");
    const auto& e = kExports[index];
    std::string pick = e.format.empty()
                           ? ""
                           : "const s=document.querySelector('[aria-label=\"Export file format\"]');"
                             "s.value=" + zorla::Studio::json(json::Value(e.format)) +
                                 ";s.dispatchEvent(new Event('change',{bubbles:true}));"
                                 "await new Promise(z=>setTimeout(z,120));";
    // The control named as the page names it: its aria-label, else its text.
    const std::string named = "const named=(root,n)=>[...root.querySelectorAll('button')].find(x=>"
                              "(x.getAttribute('aria-label')||x.textContent).trim()===n);";
    page(named +
         "for(const d of document.querySelectorAll('[role=dialog]'))named(d,'Close dialog')?.click();"
         "await window.__studioCommand('select-all');await window.__studioCommand('export');"
         "for(let i=0;i<200&&!document.querySelector('[role=dialog]');i++)await new Promise(z=>setTimeout(z,25));" +
             pick +
             "const b=named(document.querySelector('[role=dialog]'),"
             + zorla::Studio::json(json::Value(e.control)) + ");if(!b)throw new Error('no control');b.click();return true;",
         [this, index](json::Value) {
           waitFor([] { return shownFileChooser() != nullptr; }, "the save panel of " + kExports[index].file,
                   [this, index] { save(index); });
         });
  }

  void save(std::size_t index) {
    auto* chooser = GTK_FILE_CHOOSER(shownFileChooser());
    std::unique_ptr<char, decltype(&g_free)> proposed(gtk_file_chooser_get_current_name(chooser), &g_free);
    std::string name = proposed ? proposed.get() : "";
    std::printf("save panel proposed %s\n", name.c_str());
    if (name != kExports[index].file) return finish(false, "the page proposed " + name);
    auto file = folder_ / name;
    saveAs(file, [this, file, name, index] {
      waitFor([file] {
        std::error_code ec;
        return fs::file_size(file, ec) > 0 && !ec;
      }, name + " is written", [this, index] { next(index + 1); });
    });
  }

  fs::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_export_driver FOLDER\n");
    return 2;
  }
  return zorla::gui::runPlainLaunch<Driver>(argv[0], fs::path(argv[1]));
}
