// Drives the real application in-process to save exported files where
// outside programs can read them: a normal launch, the acceptance fixture
// loaded, everything selected, then PNG, JPG, SVG and PDF exported through
// the page's own dialog, or with "animation" the moving fixture exported as
// MP4 and WebM from the motion timeline, or with "packages" a three-slide
// deck exported as PowerPoint and a brand's two frames as an assets ZIP;
// each save panel answered with FOLDER and the name the page proposed.
// Prints what it saved; exits 0 when every file was written, 3 otherwise.
//   gui_export_driver FOLDER [animation|packages]
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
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

const std::vector<Export> kDesignExports = {
    {"png", "Export PNG", "Exports.png"},
    {"jpg", "Export JPG", "Exports.jpg"},
    {"svg", "Export SVG", "Exports.svg"},
    {"", "Export PDF", "Exports.pdf"},
};
const std::vector<Export> kAnimationExports = {
    {"mp4", "Export animation", "Animated.mp4"},
    {"webm", "Export animation", "Animated.webm"},
};
const std::vector<Export> kPackageExports = {
    {"deck", "Export PowerPoint", "Deck.pptx"},
    {"assets", "Export 2 assets", "Brand-assets.zip"},
};

// Three slides, each a frame with a title; the second also a blue card.
const std::string kDeck = R"({"format":"tessaron-ui","version":2,"id":"gui-deck","name":"Deck","workspace":"slides",)"
                          R"("pages":[{"id":"deck-page","name":"Slides","nodes":[)"
                          R"({"id":"s1","type":"frame","name":"One","x":0,"y":0,"width":960,"height":540,"fill":"#ffffff"},)"
                          R"({"id":"t1","parentId":"s1","type":"text","name":"T1","x":60,"y":60,"width":800,"height":60,"text":"First slide","fontSize":48},)"
                          R"({"id":"s2","type":"frame","name":"Two","x":1000,"y":0,"width":960,"height":540,"fill":"#f4f1ea"},)"
                          R"({"id":"t2","parentId":"s2","type":"text","name":"T2","x":1060,"y":60,"width":800,"height":60,"text":"Second slide","fontSize":48},)"
                          R"({"id":"c2","parentId":"s2","type":"rectangle","name":"Card","x":1060,"y":200,"width":400,"height":200,"fill":"#3b5bdb"},)"
                          R"({"id":"s3","type":"frame","name":"Three","x":2000,"y":0,"width":960,"height":540,"fill":"#ffffff"},)"
                          R"({"id":"t3","parentId":"s3","type":"text","name":"T3","x":2060,"y":60,"width":800,"height":60,"text":"Third slide","fontSize":48}]}]})";
// A brand of two frames of different sizes.
const std::string kBrand = R"({"format":"tessaron-ui","version":2,"id":"gui-brand","name":"Brand","workspace":"brand",)"
                           R"("pages":[{"id":"brand-page","name":"Assets","nodes":[)"
                           R"({"id":"b1","type":"frame","name":"Banner","x":0,"y":0,"width":600,"height":314,"fill":"#3b5bdb"},)"
                           R"({"id":"b2","type":"frame","name":"Square","x":700,"y":0,"width":400,"height":400,"fill":"#f08c00"}]}]})";

// The control named as the page names it: its aria-label, else its text.
const std::string kNamed = "const named=(root,n)=>[...root.querySelectorAll('button')].find(x=>"
                           "(x.getAttribute('aria-label')||x.textContent).trim()===n);";

// Sets a select field as a person choosing an option would.
std::string choose(const std::string& label, const std::string& value) {
  return "const s=document.querySelector('[aria-label=" + zorla::Studio::json(json::Value(label)) +
         "]');s.value=" + zorla::Studio::json(json::Value(value)) +
         ";s.dispatchEvent(new Event('change',{bubbles:true}));";
}

const std::string kPause = "await new Promise(z=>setTimeout(z,120));";

// Opens the export dialog with everything selected, picks the format and
// clicks its export control.
std::string designExport(const Export& e) {
  return kNamed +
         "for(const d of document.querySelectorAll('[role=dialog]'))named(d,'Close dialog')?.click();"
         "await window.__studioCommand('select-all');await window.__studioCommand('export');"
         "for(let i=0;i<200&&!document.querySelector('[role=dialog]');i++)await new Promise(z=>setTimeout(z,25));" +
         (e.format.empty() ? "" : choose("Export file format", e.format) + kPause) +
         "const b=named(document.querySelector('[role=dialog]')," + zorla::Studio::json(json::Value(e.control)) +
         ");if(!b)throw new Error('no control');b.click();return true;";
}

// Shows the deck or the brand, then exports it as a person would: the
// deck from the export dialog's slide deck section, the brand's assets of
// every page from the Assets tab.
std::string packageExport(const Export& e) {
  const bool deck = e.format == "deck";
  std::string body = kNamed +
                     "for(const d of document.querySelectorAll('[role=dialog]'))named(d,'Close dialog')?.click();"
                     "if(!(await window.__studioDocument(" +
                     zorla::Studio::json(json::Value(deck ? kDeck : kBrand)) + ")))throw new Error('refused');";
  if (deck) {
    body += "await window.__studioCommand('export');let d=null;"
            "for(let i=0;i<200&&!(d=document.querySelector('[aria-label=\"Export slide deck\"]'));i++)"
            "await new Promise(z=>setTimeout(z,25));if(!d)throw new Error('no deck section');";
  } else {
    body += "named(document,'Export assets').click();let d=null;"
            "for(let i=0;i<200&&!(d=document.querySelector('[role=dialog]'));i++)await new Promise(z=>setTimeout(z,25));"
            "if(!d)throw new Error('no assets dialog');" +
            choose("Export scope", "all") + kPause;
  }
  return body + "const b=named(d," + zorla::Studio::json(json::Value(e.control)) +
         ");if(!b)throw new Error('no control');b.click();return true;";
}

// Opens the motion timeline with everything selected, unfolds its export
// section, picks the format and clicks its export control.
std::string animationExport(const Export& e) {
  return kNamed +
         "await window.__studioCommand('select-all');"
         "if(!document.querySelector('.motion-timeline'))await window.__studioCommand('motion');"
         "let d=null;for(let i=0;i<200&&!(d=document.querySelector('.animation-export'));i++)"
         "await new Promise(z=>setTimeout(z,25));if(!d)throw new Error('no export section');d.open=true;" +
         choose("Animation export format", e.format) + kPause +
         "const b=named(d," + zorla::Studio::json(json::Value(e.control)) +
         ");if(!b)throw new Error('no control');b.click();return true;";
}

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, fs::path folder, std::string_view kind)
      : GuiDriver(app, kPatience),
        folder_(std::move(folder)),
        kind_(kind),
        exports_(kind == "animation" ? kAnimationExports : kind == "packages" ? kPackageExports : kDesignExports) {}

  void start() {
    waitFor([this] { return !studio().documents().empty() && window().ready(); }, "the page becomes ready", [this] {
      auto project = kind_ == "animation" ? zorla::SelfTestRun::animatedDocument()
                                : zorla::SelfTestRun::acceptanceDocument("accept-export", "Exports");
      page("if(!(await window.__studioDocument(" + zorla::Studio::json(json::Value(project)) +
               ")))throw new Error('refused');return true;",
           [this](json::Value) { next(0); });
    });
  }

 private:
  // Exports the next file as a person would.
  void next(std::size_t index) {
    if (index == exports_.size()) return finish(true, "the page saved all " + std::to_string(index) + " files");
    const auto& e = exports_[index];
    auto script = kind_ == "animation" ? animationExport(e) : kind_ == "packages" ? packageExport(e) : designExport(e);
    page(script, [this, index](json::Value) {
      waitFor([] { return shownFileChooser() != nullptr; }, "the save panel of " + exports_[index].file,
              [this, index] { save(index); });
    });
  }

  void save(std::size_t index) {
    auto* chooser = GTK_FILE_CHOOSER(shownFileChooser());
    std::unique_ptr<char, decltype(&g_free)> proposed(gtk_file_chooser_get_current_name(chooser), &g_free);
    std::string name = proposed ? proposed.get() : "";
    std::printf("save panel proposed %s\n", name.c_str());
    if (name != exports_[index].file) return finish(false, "the page proposed " + name);
    auto file = folder_ / name;
    saveAs(file, [this, index, file] {
      waitFor([file] {
        std::error_code ec;
        return fs::file_size(file, ec) > 0 && !ec;
      }, file.filename().string() + " is written", [this, index] { next(index + 1); });
    });
  }

  fs::path folder_;
  std::string_view kind_;
  const std::vector<Export>& exports_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string_view kind = argc == 3 ? argv[2] : "design";
  if (argc < 2 || argc > 3 || (kind != "design" && kind != "animation" && kind != "packages")) {
    std::fprintf(stderr, "usage: gui_export_driver FOLDER [animation|packages]\n");
    return 2;
  }
  return zorla::gui::runPlainLaunch<Driver>(argv[0], fs::path(argv[1]), kind);
}
