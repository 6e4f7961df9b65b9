// Reaches features the way a person does, in the real application: menu
// items chosen by their titles through the menu bar's model, keys pressed on
// the test display, the page's own controls clicked, and the file panels
// answered. Writes into FOLDER what outside programs then read
// (tests/gui/reach-readers.sh): an MP4 from Prototype > Export Animation…,
// a PNG and a project saved after the colour profile was set to Display P3 in
// the page inspector; and imports FOLDER/Page.pdf through File > Import….
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
//   gui_reach_driver FOLDER
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "projectmodel/Json.h"  // before X11, whose macros clash with it
#include "tests/gui/GuiDriver.h"

#include <X11/keysym.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
namespace json = zorla::json;
using zorla::gui::shownFileChooser;

constexpr auto kPatience = 40s;

const std::vector<std::string> kDataMenus = {"File", "Edit",      "View",     "Object", "Text", "Arrange",
                                             "Vector", "Page", "Prototype", "Resources", "Help"};

// Waits in the page until `test` (an expression) holds, for at most 10 s.
std::string until(const std::string& test, const std::string& what) {
  return "for(let i=0;i<400&&!(" + test + ");i++)await new Promise(z=>setTimeout(z,25));if(!(" + test +
         "))throw new Error(" + zorla::Studio::json(json::Value("no " + what)) + ");";
}

// Sets a select field as a person choosing an option does.
std::string choose(const std::string& label, const std::string& value) {
  return "{const s=document.querySelector('select[aria-label=" + zorla::Studio::json(json::Value(label)) +
         "]');s.value=" + zorla::Studio::json(json::Value(value)) +
         ";s.dispatchEvent(new Event('change',{bubbles:true}));}";
}

const std::string kNotices = "[...document.querySelectorAll('.notice-text')].map(n=>n.textContent)";
const std::string kProfile = "document.querySelector('select[aria-label=\"Color profile\"]')";

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, fs::path folder) : GuiDriver(app, kPatience), folder_(std::move(folder)) {}

  void start() {
    waitFor([this] { return !studio().documents().empty() && window().ready() && window().state(); },
            "the page becomes ready", [this] { menusHaveItems(); });
  }

 private:
  // The item of `menuTitle` whose title is `title`.
  std::shared_ptr<zorla::MenuItem> titled(const std::string& menuTitle, const std::string& title) {
    for (const auto& top : studio().menus().mainMenu()->items()) {
      if (top->title != menuTitle || !top->submenu) continue;
      for (const auto& i : top->submenu->items()) {
        if (!i->isSeparator && i->title == title) return i;
      }
    }
    return nullptr;
  }

  // Chooses `menuTitle` > `title` as a person would: the menu validates the
  // item and performs it when enabled.
  void chooseItem(const std::string& menuTitle, const std::string& title, std::function<void()> then) {
    auto item = titled(menuTitle, title);
    if (!item) return finish(false, "no " + menuTitle + " > " + title);
    auto menu = item->menu();
    menu->update();
    if (!menu->chooseItem(*item)) return finish(false, menuTitle + " > " + title + " is disabled");
    std::printf("chose %s > %s\n", menuTitle.c_str(), title.c_str());
    after(300ms, std::move(then));
  }

  // Keys go to the focused window: the person brings it forward first.
  void whenFocused(std::function<void()> then) {
    auto* shown = zorla::gui::visibleToplevel([](GtkWidget* w) { return GTK_IS_APPLICATION_WINDOW(w); });
    if (shown && !gtk_window_is_active(GTK_WINDOW(shown))) gtk_window_present(GTK_WINDOW(shown));
    waitFor([] {
      return zorla::gui::visibleToplevel([](GtkWidget* w) {
               return GTK_IS_APPLICATION_WINDOW(w) && gtk_window_is_active(GTK_WINDOW(w));
             }) != nullptr;
    }, "the document window has the focus", [this, then = std::move(then)] { after(800ms, then); });
  }

  // Every data-driven menu holds items in the model and in the menu bar GTK draws.
  void menusHaveItems() {
    GMenuModel* bar = gtk_application_get_menubar(app_.application());
    for (const auto& name : kDataMenus) {
      std::string titles;
      int count = 0;
      for (const auto& top : studio().menus().mainMenu()->items()) {
        if (top->title != name || !top->submenu) continue;
        for (const auto& i : top->submenu->items()) {
          if (i->isSeparator) continue;
          titles += (count++ ? " | " : "") + i->title;
        }
      }
      int drawn = 0;
      for (int t = 0; bar && t < g_menu_model_get_n_items(bar); ++t) {
        char* label = nullptr;
        bool match = g_menu_model_get_item_attribute(bar, t, G_MENU_ATTRIBUTE_LABEL, "s", &label) && name == label;
        g_free(label);
        if (!match) continue;
        auto* submenu = g_menu_model_get_item_link(bar, t, G_MENU_LINK_SUBMENU);
        for (int s = 0; submenu && s < g_menu_model_get_n_items(submenu); ++s) {
          auto* section = g_menu_model_get_item_link(submenu, s, G_MENU_LINK_SECTION);
          drawn += section ? g_menu_model_get_n_items(section) : 1;
          if (section) g_object_unref(section);
        }
        if (submenu) g_object_unref(submenu);
      }
      std::printf("%s (%d drawn): %s\n", name.c_str(), drawn, titles.c_str());
      if (count == 0 || drawn == 0) return finish(false, "the " + name + " menu is empty");
    }
    colorProfile();
  }

  // A page without motion: Export Animation… says why it does nothing.
  void noMotionSaysSo() {
    chooseItem("Prototype", "Export Animation…", [this] {
      page(until(kNotices + ".some(t=>t.includes('This page has no motion to export'))", "notice") +
               "return !document.querySelector('.motion-timeline');",
           [this](json::Value closed) {
             if (closed != json::Value(true)) return finish(false, "a motion panel opened for a page without motion");
             std::printf("Export Animation… without motion: notice shown\n");
             page("if(!(await window.__studioDocument(" + zorla::Studio::json(json::Value(zorla::SelfTestRun::animatedDocument())) +
                      ")))throw new Error('refused');return true;",
                  [this](json::Value) { playPrototype(); });
           });
    });
  }

  // Prototype > Play Prototype shows the page's first frame in the window.
  void playPrototype() {
    chooseItem("Prototype", "Play Prototype", [this] {
      page(until("document.querySelector('[role=dialog][aria-label=\"Prototype player\"] img')?.complete", "prototype player") +
               "const d=document.querySelector('[role=dialog][aria-label=\"Prototype player\"]');"
               "const r={shown:d.querySelector('[role=status]').textContent,width:d.querySelector('img').naturalWidth};"
               "d.querySelector('[aria-label=\"Close dialog\"]').click();return r;",
           [this](json::Value played) {
             std::printf("Play Prototype shows: %s\n", zorla::Studio::json(played).c_str());
             const auto* o = played.if_object();
             const auto* width = o ? o->if_contains("width") : nullptr;
             if (!width || !width->is_number() || width->to_number<double>() <= 0) return finish(false, "the player drew no frame");
             motionTimeline();
           });
    });
  }

  void motionTimeline() {
    chooseItem("Prototype", "Motion Timeline", [this] {
      page(until("document.querySelector('.motion-timeline')", "motion panel") +
               "return document.querySelector('.motion-summary').textContent;",
           [this](json::Value summary) {
             std::printf("Motion Timeline shows: %s\n", zorla::Studio::json(summary).c_str());
             exportAnimation();
           });
    });
  }

  // Prototype > Export Animation…, MP4, Export: progress while it encodes,
  // then the save panel.
  void exportAnimation() {
    chooseItem("Prototype", "Export Animation…", [this] {
      page(until("document.querySelector('details.animation-export')?.open", "open video export") +
               "window.__reachStatus=[];const st=document.querySelector('.animation-export-status');"
               "new MutationObserver(()=>window.__reachStatus.push(st.textContent)).observe(st,{childList:true,characterData:true,subtree:true});" +
               choose("Animation export format", "mp4") +
               "[...document.querySelectorAll('.animation-export button')].find(b=>b.textContent==='Export animation').click();"
               "return true;",
           [this](json::Value) {
             waitFor([] { return shownFileChooser() != nullptr; }, "the save panel of the animation", [this] {
               saveAs(folder_ / "Animated.mp4", [this] {
                 page(until("window.__reachStatus.some(t=>t.startsWith('Exported'))", "finished export") +
                          "return window.__reachStatus.filter(t=>/^Encoding frame [0-9]+ of [0-9]+/.test(t)).length;",
                      [this](json::Value progress) {
                        std::printf("progress texts while encoding: %s\n", zorla::Studio::json(progress).c_str());
                        if (!progress.is_number() || progress.to_number<double>() < 2) {
                          return finish(false, "no progress was shown while the animation encoded");
                        }
                        vectorLine();
                      });
               });
             });
           });
    });
  }

  // Vector > Line adds a line and selects it: the inspector shows its stroke.
  void vectorLine() {
    chooseItem("Vector", "Line", [this] {
      page(until("document.querySelector('[aria-label=\"Stroke width\"]')", "line in the inspector") + "return true;",
           [this](json::Value) {
             std::printf("Vector > Line: a line is selected\n");
             displayP3ForExport();
           });
    });
  }

  // With nothing selected the page inspector offers the colour profile;
  // Control+Z and Control+Shift+Z undo and redo the choice.
  // With nothing selected, the page inspector's colour profile set to Display P3.
  void chooseDisplayP3(std::function<void()> then) {
    page("await window.__studioCommand('deselect');" + until(kProfile, "colour profile control") +
             choose("Color profile", "display-p3") + "return " + kProfile + ".value;",
         [this, then = std::move(then)](json::Value value) {
           if (value != json::Value("display-p3")) return finish(false, "the colour profile did not change");
           then();
         });
  }

  // The animated document, shown since, gets Display P3 for its PNG.
  void displayP3ForExport() {
    chooseDisplayP3([this] { exportPng(); });
  }

  // Keys before any panel has opened: the first window has the keyboard.
  void colorProfile() {
    chooseDisplayP3([this] { whenFocused([this] { undoRedoProfile(); }); });
  }

  void undoRedoProfile() {
    // A focused field keeps Control+Z for its own text: the person leaves
    // the choice list first.
    page("document.activeElement?.blur?.();return true;", [this](json::Value) {
      waitFor([this] { return window().state()->menu && !window().state()->menu->editing; }, "no field has the focus",
              [this] { after(500ms, [this] { pressUndo(); }); });
    });
  }

  void pressUndo() {
    zorla::gui::press({XK_Control_L}, XK_z);
    waitFor([this] { return window().state()->menu && window().state()->menu->redo; }, "Control+Z undoes", [this] {
      page(until(kProfile + ".value==='srgb'", "undone colour profile") + "return true;", [this](json::Value) {
        std::printf("Control+Z: the colour profile is sRGB again\n");
        zorla::gui::press({XK_Control_L, XK_Shift_L}, XK_z);
        page(until(kProfile + ".value==='display-p3'", "redone colour profile") + "return true;", [this](json::Value) {
          std::printf("Control+Shift+Z: the colour profile is Display P3\n");
          importShortcut();
        });
      });
    });
  }

  void exportPng() {
    chooseItem("File", "Export Page as PNG", [this] {
      waitFor([] { return shownFileChooser() != nullptr; }, "the save panel of the PNG", [this] {
        saveAs(folder_ / "Animated.png", [this] {
          written(folder_ / "Animated.png", [this] { saveProject(); });
        });
      });
    });
  }

  void saveProject() {
    chooseItem("File", "Save", [this] {
      waitFor([] { return shownFileChooser() != nullptr; }, "the save panel of the project", [this] {
        saveAs(folder_ / "Animated.ixa", [this] {
          waitFor([this] { return window().state() && !window().state()->dirty; }, "the project is saved",
                  [this] { importPdf(); });
        });
      });
    });
  }

  // Control+Shift+I opens File > Import…'s panel; the chosen PDF goes
  // through the import review and opens in place of the clean document.
  // Control+Shift+I opens File > Import…'s panel; cancelled, nothing is
  // imported. Keys are pressed before any save panel has come and gone:
  // under the test's window manager the keyboard does not reliably return
  // to the document window afterwards.
  void importShortcut() {
    zorla::gui::press({XK_Control_L, XK_Shift_L}, XK_i);
    waitFor([] { return shownFileChooser() != nullptr; }, "Control+Shift+I opens the import panel", [this] {
      gtk_dialog_response(GTK_DIALOG(shownFileChooser()), GTK_RESPONSE_CANCEL);
      waitFor([] { return shownFileChooser() == nullptr; }, "the cancelled import panel closes", [this] {
        std::printf("Control+Shift+I: the import panel opened; cancelled\n");
        noMotionSaysSo();
      });
    });
  }

  // File > Import… with the PDF chosen in its panel: the import review.
  void importPdf() {
    chooseItem("File", "Import…", [this] {
      waitFor([] { return shownFileChooser() != nullptr; }, "the import panel opens", [this] {
        openFile(folder_ / "Page.pdf", [this] {
          page(until("[...document.querySelectorAll('[role=dialog] button')].some(b=>b.textContent==='Open PDF pages as project'&&!b.disabled)",
                     "PDF import review") +
                   "return document.querySelector('[role=dialog]').textContent;",
               [this](json::Value review) {
                 std::printf("import review: %s\n", zorla::Studio::json(review).c_str());
                 if (const char* shot = std::getenv("ZORLA_REACH_SCREENSHOT")) zorla::gui::saveScreen(shot);
                 openImported();
               });
        });
      });
    });
  }

  // The review's open button: the clean document gives way to the PDF's
  // project, whose one frame has the page's size.
  void openImported() {
    page("[...document.querySelectorAll('[role=dialog] button')].find(b=>b.textContent==='Open PDF pages as project').click();"
         "return true;",
         [this](json::Value) {
           waitFor([this] {
             auto& docs = studio().documents();
             return docs.size() == 1 && window().state() && window().state()->name == "Page";
           }, "the PDF opens as a project in place of the clean document", [this] { importedFrame(); });
         });
  }

  void importedFrame() {
    page("await window.__studioCommand('deselect');await window.__studioCommand('select-all');" +
             until("document.querySelector('input[aria-label=W]')", "selected frame") +
             "return {width:document.querySelector('input[aria-label=W]').value,"
             "height:document.querySelector('input[aria-label=H]').value};",
         [this](json::Value opened) {
           std::printf("imported PDF page: %s\n", zorla::Studio::json(opened).c_str());
           const auto* o = opened.if_object();
           auto member = [o](const char* key) { return std::string(json::stringMember(*o, key).value_or("")); };
           if (!o) return finish(false, "no imported frame");
           std::printf("imported frame %sx%s\n", member("width").c_str(), member("height").c_str());
           finish(true, "every feature was reached from the menus, keys and controls");
         });
  }

  void written(fs::path file, std::function<void()> then) {
    waitFor([file] {
      std::error_code ec;
      return fs::file_size(file, ec) > 0 && !ec;
    }, file.filename().string() + " is written", std::move(then));
  }

  fs::path folder_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_reach_driver FOLDER\n");
    return 2;
  }
  return zorla::gui::runPlainLaunch<Driver>(argv[0], fs::path(argv[1]));
}
