// Drives the real application's menu bar for the GUI tests: launches a
// normal run, waits for the first window's page to become ready, then
// presses keys on the test display with XTest (the window manager gives the
// window the focus) and watches the page and the menus, as a person at the
// keyboard would. Prints what it saw; exits 0 when the behaviour held, 3 when
// it did not.
//   gui_menu_driver keys              shortcuts reach the page, disabled ones do nothing,
//                                     Copy runs once, natively inside text fields, and
//                                     Control+Q starts the quit sequence once
//   gui_menu_driver dialog            a page dialog takes the focus, keeps tool keys and the
//                                     editing commands from the document, closes on Escape
//   gui_menu_driver menu-dialogs      About and Version History chosen from the menu bar with
//                                     the mouse take the keyboard: Escape closes them
//   gui_menu_driver appearance        the page's appearance reaches GtkSettings; its pages stay light
//   gui_menu_driver screenshot FILE [MENU] [SCRIPT]
//                                     runs the page script SCRIPT (default: insert a rectangle),
//                                     opens MENU (default Edit; "-" for none) and saves the screen to FILE
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "main/clipboard/NodePasteboard.h"
#include "platform/GtkMenuBar.h"
#include "platform/GtkWindowPort.h"
#include "tests/gui/GuiDriver.h"

// Xlib's macros (Bool, Status, None) clash with C++ headers: it comes last.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/x11/gdkx.h>

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace json = zorla::json;

using zorla::gui::closeQuestion;

constexpr auto kPatience = 30s;
// Long enough for a key to reach the page and the page to answer.
constexpr auto kSettle = 1500ms;

const std::vector<std::string> kTopLevel = {"Zorla", "File",      "Edit",      "View",   "Object", "Text",  "Arrange",
                                            "Vector", "Page",     "Prototype", "Resources", "Window", "Help"};

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::vector<std::string> args)
      : GuiDriver(app, kPatience), args_(std::move(args)) {}

  void start() {
    waitFor([this] { return ready(); }, "the first window's page is ready", [this] { run(); });
  }
 private:
  bool ready() {
    auto& docs = app_.studio().documents();
    return !docs.empty() && docs.front()->ready() && docs.front()->state() && docs.front()->state()->menu;
  }
  const zorla::MenuState& menuState() { return *window().state()->menu; }

  bool drawnEnabled(const zorla::MenuItem& i) { return zorla::gui::drawnEnabled(app_, i); }

  void run() {
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) return finish(false, "the test display is not X11");
    if (args_.size() >= 2 && args_[0] == "screenshot") {
      return screenshot(args_[1], args_.size() > 2 ? args_[2] : "Edit",
                        args_.size() > 3 ? args_[3] : "await window.__studioCommand('insert-rectangle'); return true;");
    }
    if (!args_.empty() && args_[0] == "appearance") return appearanceFollowsPage();
    if (!args_.empty() && args_[0] == "keys") return menuBar();
    if (!args_.empty() && args_[0] == "dialog") return dialogOpens();
    if (!args_.empty() && args_[0] == "menu-dialogs") return menuDialogs(0);
    finish(false, "unknown mode");
  }

  // The GTK menu bar shows the model's thirteen menus, in order.
  void menuBar() {
    GMenuModel* bar = gtk_application_get_menubar(app_.application());
    std::vector<std::string> labels;
    for (int i = 0; bar && i < g_menu_model_get_n_items(bar); ++i) {
      char* label = nullptr;
      if (g_menu_model_get_item_attribute(bar, i, G_MENU_ATTRIBUTE_LABEL, "s", &label)) labels.emplace_back(label);
      g_free(label);
    }
    std::string shown;
    for (const auto& l : labels) shown += l + " ";
    std::printf("menu bar: %s\n", shown.c_str());
    if (labels != kTopLevel) return finish(false, "the menu bar does not show the thirteen menus in order");
    emptySubmenusDisabled(bar);
  }

  // Where `label` stands in `menu`, looking through its sections.
  static bool findLabel(GMenuModel* menu, const std::string& label, GMenuModel** found, int* index) {
    for (int i = 0; i < g_menu_model_get_n_items(menu); ++i) {
      char* text = nullptr;
      bool match = g_menu_model_get_item_attribute(menu, i, G_MENU_ATTRIBUTE_LABEL, "s", &text) && label == text;
      g_free(text);
      if (match) {
        *found = menu;
        *index = i;
        return true;
      }
      auto* section = g_menu_model_get_item_link(menu, i, G_MENU_LINK_SECTION);
      bool inside = section && findLabel(section, label, found, index);
      if (section) g_object_unref(section);
      if (inside) return true;
    }
    return false;
  }

  // The drawing of an item of the top-level menu at `top`: whether it opens a
  // submenu, and whether its action is enabled.
  bool drawnItem(GMenuModel* bar, int top, const std::string& label, bool* opens, bool* enabled) {
    auto* menu = g_menu_model_get_item_link(bar, top, G_MENU_LINK_SUBMENU);
    if (!menu) return false;
    GMenuModel* holder = nullptr;
    int index = 0;
    bool found = findLabel(menu, label, &holder, &index);
    if (found) {
      auto* submenu = g_menu_model_get_item_link(holder, index, G_MENU_LINK_SUBMENU);
      *opens = submenu != nullptr;
      if (submenu) g_object_unref(submenu);
      char* action = nullptr;
      *enabled = *opens;
      if (g_menu_model_get_item_attribute(holder, index, G_MENU_ATTRIBUTE_ACTION, "s", &action) &&
          g_str_has_prefix(action, "app.")) {
        *enabled = g_action_group_get_action_enabled(G_ACTION_GROUP(app_.application()), action + 4);
      }
      g_free(action);
    }
    g_object_unref(menu);
    return found;
  }

  // Services (never filled on this desktop) is drawn as a disabled item
  // instead of opening an empty popover; Revert To (always holding Last
  // Saved File) and Share As open their submenus.
  void emptySubmenusDisabled(GMenuModel* bar) {
    struct Row {
      int top;
      const char* label;
      bool opens;
    };
    for (const Row& row : {Row{0, "Services", false}, Row{1, "Revert To", true}, Row{1, "Share As", true}}) {
      bool opens = false;
      bool enabled = false;
      if (!drawnItem(bar, row.top, row.label, &opens, &enabled)) return finish(false, std::string("no drawn ") + row.label);
      std::printf("%s: %s\n", row.label, opens ? "opens its submenu" : enabled ? "enabled, no submenu" : "disabled");
      if (opens != row.opens || enabled != row.opens) return finish(false, std::string(row.label) + " is drawn wrongly");
    }
    undoDisabledFirst();
  }

  // A new document has nothing to undo: Undo is disabled in the model and
  // drawn disabled.
  void undoDisabledFirst() {
    undo_ = item("Edit", "undo");
    if (!undo_) return finish(false, "no Edit > Undo item");
    waitFor([this] { return !menuState().undo && !undo_->enabled && !drawnEnabled(*undo_); },
            "Undo is disabled for a new document", [this] {
              std::printf("new document: Undo disabled\n");
              page("return await window.__studioCommand('insert-rectangle');", [this](json::Value) {
                waitFor([this] { return menuState().undo && undo_->enabled && drawnEnabled(*undo_); },
                        "Undo is enabled once the page reports an edit", [this] {
                          std::printf("after an edit: Undo enabled\n");
                          disabledShortcutDoesNothing();
                        });
              });
            });
  }

  // The window is told Undo is unavailable while the page still has an edit
  // to undo: Control+Z must not reach the page.
  void disabledShortcutDoesNothing() {
    page("const s = await window.__studioState(); s.menu.undo = false; await window.desktop.reportDocument(s); return true;",
         [this](json::Value) {
           waitFor([this] { return !undo_->enabled && !drawnEnabled(*undo_); }, "Undo follows the reported state",
                   [this] {
                     zorla::gui::press({XK_Control_L}, XK_z);
                     after(kSettle, [this] {
                       page("return (await window.__studioState()).menu.undo;", [this](json::Value canUndo) {
                         std::printf("Control+Z on a disabled Undo: the page can still undo: %s\n",
                                     zorla::Studio::json(canUndo).c_str());
                         if (canUndo != json::Value(true)) return finish(false, "a disabled item's shortcut reached the page");
                         shortcutReachesPage();
                       });
                     });
                   });
         });
  }

  // With the page's true state back, Control+Z undoes the edit and
  // Control+Shift+Z redoes it.
  void shortcutReachesPage() {
    page("await window.desktop.reportDocument(await window.__studioState()); return true;", [this](json::Value) {
      waitFor([this] { return undo_->enabled && drawnEnabled(*undo_); }, "Undo is enabled again", [this] {
        zorla::gui::press({XK_Control_L}, XK_z);
        waitFor([this] { return !menuState().undo && menuState().redo; }, "Control+Z undoes the edit", [this] {
          std::printf("Control+Z reached the page: undone\n");
          zorla::gui::press({XK_Control_L, XK_Shift_L}, XK_z);
          waitFor([this] { return menuState().undo; }, "Control+Shift+Z redoes the edit", [this] {
            std::printf("Control+Shift+Z reached the page: redone\n");
            zorla::gui::press({XK_Control_L}, XK_a);
            waitFor([this] { return menuState().selection; }, "Control+A selects the layer", [this] {
              std::printf("Control+A reached the page: selection reported\n");
              copyRunsOnce();
            });
          });
        });
      });
    });
  }

  std::vector<std::string> clipboardTypes() { return app_.studio().nodePasteboard().types(); }
  // The layer copy's types, the text also as the bare "text/plain".
  const std::vector<std::string> kLayerTypes = {
      std::string(zorla::NodePasteboard::nodes), std::string(zorla::NodePasteboard::svg),
      std::string(zorla::NodePasteboard::string), std::string(zorla::NodePasteboard::plainText)};

  static constexpr const char* kCountCopies =
      "if (!window.__menuDriverCopies) { window.__menuDriverCopies = 0;"
      " document.addEventListener('copy', () => { window.__menuDriverCopies += 1; }, true); }"
      "document.activeElement?.blur?.(); return true;";
  static constexpr const char* kCopyReport =
      "return { copies: window.__menuDriverCopies,"
      " failures: [...document.querySelectorAll('.notice-text')].filter((n) => n.textContent.startsWith('Copy failed')).length };";

  // Control+C with a selected layer and no text field focused runs the
  // menu's Copy (the page copies the layer through its one-shot grant to the
  // desktop clipboard) and never the web view's own copy as well.
  void copyRunsOnce() {
    page(kCountCopies, [this](json::Value) {
      zorla::gui::press({XK_Control_L}, XK_c);
      after(kSettle, [this] {
        page(kCopyReport, [this](json::Value report) {
          std::printf("Control+C on the canvas: %s\n", zorla::Studio::json(report).c_str());
          const json::Value expected = json::Object{{"copies", 0}, {"failures", 0}};
          if (report != expected) return finish(false, "Control+C on the canvas did not run the page's copy exactly once");
          waitFor([this] { return clipboardTypes() == kLayerTypes; }, "the layer copy reaches the desktop clipboard",
                  [this] {
                    std::printf("clipboard after Control+C: the layer's types\n");
                    copyInTextField();
                  });
        });
      });
    });
  }

  // Inside a text field Control+C stays the field's own text copy.
  void copyInTextField() {
    page("const input = document.createElement('input'); input.id = 'menu-driver-field'; input.value = 'field text';"
         "document.body.append(input); input.focus(); input.select(); return true;",
         [this](json::Value) {
           waitFor([this] { return menuState().editing; }, "the page reports a text field being edited", [this] {
             zorla::gui::press({XK_Control_L}, XK_c);
             after(kSettle, [this] {
               page(kCopyReport, [this](json::Value report) {
                 std::printf("Control+C in a text field: %s\n", zorla::Studio::json(report).c_str());
                 const json::Value expected = json::Object{{"copies", 1}, {"failures", 0}};
                 if (report != expected) return finish(false, "Control+C in a text field was not a plain text copy");
                 quitOnce();
               });
             });
           });
         });
  }

  // Control+Q is bound once, by the menus' Quit item: GTK holds no
  // accelerator of its own for any action, and the key starts the quit
  // sequence, which asks about the edited window; Cancel keeps it open.
  void quitOnce() {
    char** described = gtk_application_list_action_descriptions(app_.application());
    std::string bound;
    for (char** d = described; d && *d; ++d) {
      char** accels = gtk_application_get_accels_for_action(app_.application(), *d);
      for (char** a = accels; a && *a; ++a) bound += std::string(*d) + "=" + *a + " ";
      g_strfreev(accels);
    }
    g_strfreev(described);
    std::printf("GTK accelerators besides the menus: [%s]\n", bound.c_str());
    if (!bound.empty()) return finish(false, "a key is bound by GTK as well as by the menus");
    if (!window().state()->dirty) return finish(false, "the window has no unsaved edit to ask about");
    zorla::gui::press({XK_Control_L}, XK_q);
    waitFor([] { return closeQuestion() != nullptr; }, "Control+Q asks about the unsaved edit", [this] {
      if (!app_.studio().quitting()) return finish(false, "the question came outside a quit");
      std::printf("Control+Q: the quit sequence asks about the edited window\n");
      gtk_dialog_response(GTK_DIALOG(closeQuestion()), 1);  // Cancel
      waitFor([this] { return !closeQuestion() && !app_.studio().quitting(); }, "Cancel ends the quit", [this] {
        if (app_.studio().documents().size() != 1) return finish(false, "the window closed although the quit was cancelled");
        finish(true, "shortcuts reach the page, a disabled one does nothing, Copy runs exactly once, Control+Q quits through the menu");
      });
    });
  }

  static constexpr const char* kDialogReport =
      "const d = document.querySelector('[role=dialog]');"
      "return { open: !!d, modal: d?.getAttribute('aria-modal') === 'true', focused: !!d && d.contains(document.activeElement),"
      " layers: document.querySelectorAll('.canvas-content [data-node-id]').length };";

  // About Zorla from the menus, over a document with one edit to undo.
  void dialogOpens() {
    undo_ = item("Edit", "undo");
    auto exportPng = item("File", "export-png");
    auto sampler = item("Edit", "native-sample-color");
    if (!undo_ || !exportPng || !sampler) return finish(false, "no Undo, Export Page as PNG or Sample Screen Color item");
    page("await window.__studioCommand('insert-rectangle'); document.querySelector('.canvas').focus(); return true;",
         [this, exportPng, sampler](json::Value) {
           waitFor([this] { return menuState().undo && drawnEnabled(*undo_); }, "the edit can be undone", [this, exportPng, sampler] {
             studio().command("about");
             waitFor([this] { return menuState().dialog; }, "the page reports its dialog", [this, exportPng, sampler] {
               bool blocked = !drawnEnabled(*undo_) && !drawnEnabled(*exportPng);
               std::printf("dialog up: Undo %s, Export Page as PNG %s, Sample Screen Color %s\n",
                           drawnEnabled(*undo_) ? "enabled" : "disabled", drawnEnabled(*exportPng) ? "enabled" : "disabled",
                           drawnEnabled(*sampler) ? "enabled" : "disabled");
               if (!blocked || !drawnEnabled(*sampler)) return finish(false, "the menus do not follow the dialog");
               page(kDialogReport, [this](json::Value opened) {
                 std::printf("About Zorla: %s\n", zorla::Studio::json(opened).c_str());
                 const json::Value expected = json::Object{{"open", true}, {"modal", true}, {"focused", true}, {"layers", 1}};
                 if (opened != expected) return finish(false, "the dialog did not open modal with the focus");
                 dialogKeepsKeys();
               });
             });
           });
         });
  }

  // Tool keys, Delete and Control+Z typed at the dialog change nothing behind it; Escape closes it.
  void dialogKeepsKeys() {
    zorla::gui::press({}, XK_o);
    zorla::gui::press({}, XK_Delete);
    zorla::gui::press({XK_Control_L}, XK_z);
    after(kSettle, [this] {
      page(kDialogReport, [this](json::Value typed) {
        std::printf("after o, Delete and Control+Z: %s\n", zorla::Studio::json(typed).c_str());
        const json::Value expected = json::Object{{"open", true}, {"modal", true}, {"focused", true}, {"layers", 1}};
        if (typed != expected || !menuState().undo) return finish(false, "a key reached the document behind the dialog");
        zorla::gui::press({}, XK_Escape);
        waitFor([this] { return !menuState().dialog && drawnEnabled(*undo_); }, "Escape closes the dialog", [this] {
          page("return { open: !!document.querySelector('[role=dialog]'), canvas: document.activeElement?.classList.contains('canvas') };",
               [this](json::Value closed) {
                 std::printf("after Escape: %s\n", zorla::Studio::json(closed).c_str());
                 const json::Value back = json::Object{{"open", false}, {"canvas", true}};
                 if (closed != back) return finish(false, "Escape did not close the dialog and give the canvas its focus");
                 finish(true, "a page dialog takes the focus, keeps keys and editing commands from the document, closes on Escape");
               });
        });
      });
    });
  }

  static bool preferDark() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark;
  }

  // What the page shows: its chrome's background and its canvas's, and whether it is dark.
  static constexpr const char* kShown =
      "const c = getComputedStyle(document.querySelector('.canvas'));"
      "return { dark: !!document.querySelector('.app.theme-dark'), body: getComputedStyle(document.body).backgroundColor,"
      " canvas: c.backgroundColor };";

  // The Toggle Light / Dark Appearance command turns the page dark and then
  // light; GtkSettings, which GTK's menus, alerts and panels follow, goes
  // with it each time, while the canvas keeps its light page.
  void appearanceFollowsPage() {
    const bool launchDark = preferDark();
    page(kShown, [this, launchDark](json::Value before) {
      std::printf("launch: GtkSettings dark %d, page %s\n", launchDark, zorla::Studio::json(before).c_str());
      const json::Object* shown = before.if_object();
      if (!shown || shown->at("dark") != json::Value(launchDark)) return finish(false, "the page does not start as the desktop is");
      const json::Value canvas = shown->at("canvas");
      const json::Value lightBody = shown->at("body");
      studio().command("theme");
      waitFor([launchDark] { return preferDark() != launchDark; }, "GtkSettings follows the page's choice", [this, launchDark, canvas, lightBody] {
        page(kShown, [this, launchDark, canvas, lightBody](json::Value toggled) {
          std::printf("toggled: GtkSettings dark %d, page %s\n", preferDark(), zorla::Studio::json(toggled).c_str());
          const json::Object* dark = toggled.if_object();
          if (!dark || dark->at("dark") != json::Value(!launchDark) || dark->at("body") == lightBody) {
            return finish(false, "the page's chrome did not change with its appearance");
          }
          if (dark->at("canvas") != canvas) return finish(false, "the canvas changed with the appearance");
          studio().command("theme");
          waitFor([launchDark] { return preferDark() == launchDark; }, "GtkSettings follows the page back", [this] {
            std::printf("toggled back: GtkSettings dark %d\n", preferDark());
            finish(true, "the page's appearance reaches GtkSettings both ways; the canvas keeps its page colour");
          });
        });
      });
    });
  }

  static GtkWidget* findByType(GtkWidget* root, const char* type) {
    if (g_str_equal(G_OBJECT_TYPE_NAME(root), type)) return root;
    for (GtkWidget* c = gtk_widget_get_first_child(root); c; c = gtk_widget_get_next_sibling(c)) {
      if (GtkWidget* found = findByType(c, type)) return found;
    }
    return nullptr;
  }

  static bool hasLabel(GtkWidget* root, const char* text) {
    if (GTK_IS_LABEL(root) && g_str_equal(gtk_label_get_text(GTK_LABEL(root)), text)) return true;
    for (GtkWidget* c = gtk_widget_get_first_child(root); c; c = gtk_widget_get_next_sibling(c)) {
      if (hasLabel(c, text)) return true;
    }
    return false;
  }

  // Clicks the middle of `widget` with the mouse, through XTest; false when
  // it is not shown.
  static bool click(GtkWidget* widget) {
    GtkNative* native = gtk_widget_get_native(widget);
    graphene_rect_t bounds;
    if (!native || !gtk_widget_compute_bounds(widget, GTK_WIDGET(native), &bounds)) return false;
    // A popover's surface reaches past its widget by its shadow.
    double sx = 0, sy = 0;
    gtk_native_get_surface_transform(native, &sx, &sy);
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    Window xid = gdk_x11_surface_get_xid(gtk_native_get_surface(native));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XTestFakeMotionEvent(display, -1, x + int(sx + bounds.origin.x + bounds.size.width / 2),
                         y + int(sy + bounds.origin.y + bounds.size.height / 2), 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
    return true;
  }

  // The shown widget in `root` that holds the label `text`.
  static GtkWidget* labelled(GtkWidget* root, const char* text) {
    if (GTK_IS_LABEL(root) && g_str_equal(gtk_label_get_text(GTK_LABEL(root)), text) && gtk_widget_is_drawable(root)) {
      return root;
    }
    for (GtkWidget* c = gtk_widget_get_first_child(root); c; c = gtk_widget_get_next_sibling(c)) {
      if (GtkWidget* found = labelled(c, text)) return found;
    }
    return nullptr;
  }

  // Dialogs chosen from the menu bar with the mouse take the keyboard:
  // Escape, pressed at once, closes each.
  void menuDialogs(std::size_t i) {
    static const std::vector<std::pair<std::string, std::string>> kChosen = {{"Zorla", "About Zorla"},
                                                                            {"File", "Version History…"}};
    if (i == kChosen.size()) {
      return finish(true, "About and Version History chosen with the mouse close on Escape");
    }
    const auto& [menu, title] = kChosen[i];
    auto* gtkWindow = static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow();
    GtkWidget* bar = findByType(GTK_WIDGET(gtkWindow), "GtkPopoverMenuBar");
    GtkWidget* top = nullptr;
    for (GtkWidget* c = bar ? gtk_widget_get_first_child(bar) : nullptr; c; c = gtk_widget_get_next_sibling(c)) {
      if (!top && hasLabel(c, menu.c_str())) top = c;
    }
    if (!top || !click(top)) return finish(false, "no " + menu + " menu in the menu bar");
    waitFor([bar, title] { return labelled(bar, title.c_str()) != nullptr; }, "the " + menu + " menu opens",
            [this, bar, title, i] {
              // The popover's surface is placed after its widgets are drawable.
              after(500ms, [this, bar, title, i] { chooseFromMenu(bar, title, i); });
            });
  }

  void chooseFromMenu(GtkWidget* bar, const std::string& title, std::size_t i) {
    if (!click(labelled(bar, title.c_str()))) return finish(false, "no " + title + " item");
    waitFor([this] { return menuState().dialog; }, "the page shows " + title, [this, title, i] {
      auto* w = static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow();
      GtkWidget* focus = gtk_root_get_focus(GTK_ROOT(w));
      std::printf("%s is up; the window's focus is on %s\n", title.c_str(),
                  focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
      zorla::gui::press({}, XK_Escape);
      waitFor([this] { return !menuState().dialog; }, "Escape closes " + title, [this, title, i] {
        std::printf("Escape closed %s\n", title.c_str());
        menuDialogs(i + 1);
      });
    });
  }

  // Runs `script`, clicks the menu bar's `menu` and saves the screen once it is open.
  void screenshot(std::string file, std::string menu, std::string script) {
    page(script, [this, file, menu](json::Value) {
      if (menu == "-") return after(kSettle, [this, file] { saveScreen(file); });
      auto* gtkWindow = static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow();
      GtkWidget* bar = findByType(GTK_WIDGET(gtkWindow), "GtkPopoverMenuBar");
      if (!bar) return finish(false, "no menu bar in the window");
      GtkWidget* edit = nullptr;
      for (GtkWidget* c = gtk_widget_get_first_child(bar); c; c = gtk_widget_get_next_sibling(c)) {
        if (hasLabel(c, menu.c_str())) edit = c;
      }
      if (!edit || !click(edit)) return finish(false, "no " + menu + " item in the menu bar");
      after(kSettle, [this, file] { saveScreen(file); });
    });
  }

  void saveScreen(const std::string& file) {
    bool saved = zorla::gui::saveScreen(file);
    finish(saved, saved ? "screen saved to " + file : "could not run import -window root " + file);
  }

  std::vector<std::string> args_;
  std::shared_ptr<zorla::MenuItem> undo_;
};

}  // namespace

int main(int argc, char** argv) {
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::vector<std::string>(argv + 1, argv + argc));
}
