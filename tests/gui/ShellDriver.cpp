// Drives the real application in-process for the GUI tests: launches it as a
// normal run, waits for the first window's page to declare itself ready, then
// checks one behaviour by looking at the window and by running scripts in
// its page, the way a user or the self-tests would. Prints what it saw;
// exits 0 when the behaviour held, 3 when it did not.
//   gui_shell_driver title | sandboxed-iframe | values | frames | toolbar | typing | synthetic-input |
//                    port-alert
// In port-alert mode the driver holds the editor port itself, so the launch
// fails; it answers the alert, and the application then ends the process.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/GtkWindowPort.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
using zorla::PageResult;
using zorla::gui::shownAlert;
using zorla::gui::text;
namespace json = zorla::json;

constexpr auto kPatience = 40s;

class Driver : public zorla::gui::GuiDriver {
 public:
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  void start() {
    if (mode_ == "port-alert") return portAlert();
    waitFor([this] { return firstReady() != nullptr; }, "the first window's page becomes ready", [this] { run(); });
  }
 private:
  DocumentWindow* firstReady() {
    auto& docs = app_.studio().documents();
    return (!docs.empty() && docs.front()->ready()) ? docs.front().get() : nullptr;
  }
  std::string shownTitle() { return static_cast<zorla::GtkWindowPort&>(window().window()).displayedTitle(); }

  // The title the window must show for the page's current state.
  std::string expectedTitle() {
    const auto& state = window().state();
    std::string name = state->name.empty() ? "Untitled" : state->name;
    return state->dirty ? name + std::string(zorla::GtkWindowPort::kEditedSuffix) : name;
  }

  void run() {
    if (mode_ == "title") return title();
    if (mode_ == "sandboxed-iframe") return sandboxedIframe();
    if (mode_ == "values") return values();
    if (mode_ == "frames") return frames();
    if (mode_ == "toolbar") return toolbar();
    if (mode_ == "typing") return typing();
    if (mode_ == "synthetic-input") return syntheticInput();
    finish(false, "unknown mode " + mode_);
  }

  // The window class and icon that taskbars match with the desktop entry
  // (StartupWMClass and Icon of packaging/zorla.desktop).
  bool classAndIconMatchTheEntry() {
    std::ifstream in(std::string(ZORLA_SOURCE_DIR) + "/packaging/zorla.desktop");
    std::string line, wmClass, icon;
    while (std::getline(in, line)) {
      if (line.starts_with("StartupWMClass=")) wmClass = line.substr(15);
      if (line.starts_with("Icon=")) icon = line.substr(5);
    }
    auto* gtkWindow = static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow();
    XClassHint hint{};
    Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    std::string name, res;
    if (XGetClassHint(display, zorla::gui::xidOf(gtkWindow), &hint)) {
      name = hint.res_name ? hint.res_name : "";
      res = hint.res_class ? hint.res_class : "";
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    const char* shownIcon = gtk_window_get_default_icon_name();
    std::printf("window class \"%s\", \"%s\"; icon name \"%s\"; the entry: \"%s\", icon \"%s\"\n", name.c_str(),
                res.c_str(), shownIcon ? shownIcon : "", wmClass.c_str(), icon.c_str());
    return !wmClass.empty() && res == wmClass && shownIcon && icon == shownIcon;
  }

  void title() {
    std::printf("first state: name \"%s\", dirty %d; window title \"%s\"\n", window().state()->name.c_str(),
                window().state()->dirty, shownTitle().c_str());
    if (shownTitle() != expectedTitle()) return finish(false, "the title does not follow the page's name at ready");
    if (!classAndIconMatchTheEntry()) return finish(false, "the window class or icon is not the desktop entry's");
    // The page opens a project of another name; the window must follow.
    const std::string raw =
        R"({"format":"tessaron-ui","version":2,"id":"gui-title-check","name":"Title From The Page",)"
        R"("pages":[{"id":"page-1","name":"Page 1","nodes":[]}]})";
    // The project text travels as a named argument of the page call.
    page("return await window.__studioDocument(raw);", json::Object{{"raw", raw}}, [this](json::Value) {
      waitFor([this] { return window().state() && window().state()->name == "Title From The Page" &&
                              shownTitle() == expectedTitle(); },
              "the title follows the renamed document",
              [this] {
                std::printf("after loading a project: window title \"%s\"\n", shownTitle().c_str());
                finish(true, "the window title follows the page's name");
              });
    });
  }

  void sandboxedIframe() {
    // Four senders: a sandboxed iframe and a plain one, each posting bare and
    // with a made-up token; the main frame posting bare; and the main frame
    // through window.desktop. The page's policy runs no inline script in a
    // frame it makes, so each frame's post goes through that frame's own
    // handler object, which speaks for the frame; the sandboxed one keeps the
    // page's origin (allow-same-origin) only so that it can be reached.
    const std::string body = R"JS(
      const settle = (p) => p.then((v) => 'resolved:' + JSON.stringify(v), (e) => 'rejected:' + e.message);
      const postFromFrame = async (sandbox) => {
        const frame = document.createElement('iframe');
        frame.style.display = 'none';
        if (sandbox) frame.setAttribute('sandbox', sandbox);
        document.body.appendChild(frame);
        try {
          const studio = frame.contentWindow.webkit.messageHandlers.studio;
          const posts = Promise.all([
            settle(studio.postMessage({ type: 'openDocumentIds' })),
            settle(studio.postMessage({ token: '0'.repeat(64), body: { type: 'openDocumentIds' } })),
          ]);
          return await Promise.race([posts, new Promise((resolve) => setTimeout(() => resolve(['timeout']), 15000))]);
        } catch (error) {
          return ['unreachable:' + error.message];
        } finally {
          frame.remove();
        }
      };
      const sandboxed = await postFromFrame('allow-scripts allow-same-origin');
      const plain = await postFromFrame(null);
      const bare = await settle(window.webkit.messageHandlers.studio.postMessage({ type: 'openDocumentIds' }));
      const desktop = await settle(window.desktop.openDocumentIds());
      return { sandboxed, plain, bare, desktop };
    )JS";
    page(body, {}, [this](json::Value v) {
      std::printf("answers: %s\n", zorla::Studio::json(v).c_str());
      const auto* o = v.if_object();
      const json::Value refused = json::Array{"rejected:Invalid request", "rejected:Invalid request"};
      bool ok = o && o->contains("sandboxed") && o->at("sandboxed") == refused && o->contains("plain") &&
                o->at("plain") == refused && o->at("bare") == json::Value("rejected:Invalid request") &&
                o->at("desktop").is_string() &&
                std::string_view(o->at("desktop").get_string()).starts_with("resolved:[");
      finish(ok, ok ? "posts from outside the injected main-frame script are refused"
                    : "a post from outside the injected main-frame script was not refused as expected");
    });
  }

  // Values cross into the page and back with their kinds intact, and page
  // errors and undefined come back as such.
  void values() {
    const json::Object arguments{{"flag", true},      {"count", 3},        {"ratio", 2.5},
                                 {"big", 1e300},      {"text", "\u00e9\"\n\u2028"}, {"nothing", nullptr},
                                 {"list", json::Array{1, "a", false}},     {"object", json::Object{{"k", json::Array{json::Object{}}}}},
                                 {"nul", json::String("a\0b", 3)}};
    // "nul" must come back whole: a text is not cut at a NUL on its way in or out.
    const std::string body =
        "return { flag, count, ratio, big, text, nothing, list, object, nul, kinds: [typeof flag, typeof count, "
        "Number.isInteger(count), Number.isInteger(ratio), nothing === null, Array.isArray(list), nul.length] };";
    page(body, arguments, [this, arguments](json::Value v) {
      json::Object expected = arguments;
      expected["kinds"] = json::Array{"boolean", "number", true, false, true, true, 3};
      std::printf("round trip: %s\n", zorla::Studio::json(v).c_str());
      const auto* o = v.if_object();
      if (!o || *o != expected) return finish(false, "values changed on their way through the page");
      if (!o->at("count").is_int64() || !o->at("ratio").is_double() || !o->at("flag").is_bool()) {
        return finish(false, "integers, floats and Booleans were not kept apart");
      }
      window().web().callAsync("return undefined;", {}, [this](PageResult undefinedResult) {
        if (!undefinedResult || undefinedResult->has_value()) return finish(false, "undefined did not come back absent");
        window().web().callAsync("throw new Error('Fixture refused');", {}, [this](PageResult thrown) {
          if (thrown || zorla::pageErrorMessage(thrown.error()).find("Fixture refused") == std::string::npos) {
            return finish(false, "a thrown page error did not come back as the call's failure");
          }
          std::printf("thrown: %s\n", zorla::pageErrorMessage(thrown.error()).c_str());
          reports();
        });
      });
    });
  }

  // The page's posts reach the dispatcher with the same kinds.
  void reports() {
    const std::string body = R"JS(
      const settle = (p) => p.then((v) => 'resolved:' + JSON.stringify(v), (e) => 'rejected:' + e.message);
      return [
        await settle(window.desktop.reportDocument({ id: 'kinds', name: 'Kinds', revision: 4.5, dirty: false })),
        await settle(window.desktop.reportDocument({ id: 'kinds', name: 'Kinds', revision: 4, dirty: 0 })),
        await settle(window.desktop.reportDocument({ id: 'kinds', name: 'Kinds', revision: 4, dirty: false })),
        await settle(window.desktop.fontFaces(7)),
      ];
    )JS";
    page(body, {}, [this](json::Value v) {
      std::printf("reports: %s\n", zorla::Studio::json(v).c_str());
      const json::Value expected = json::Array{"rejected:Invalid document state", "rejected:Invalid document state",
                                               "resolved:true", "rejected:Invalid font family"};
      bool ok = v == expected && window().state() && window().state()->revision == 4;
      finish(ok, ok ? "values keep their kinds in both directions" : "a posted value changed its kind");
    });
  }

  // A second window cascades from the first; moving a window records and
  // stores its frame.
  void frames() {
    page("return await window.desktop.newWindow('new');", {}, [this](json::Value) {
      waitFor([this] { return app_.studio().documents().size() == 2 && app_.studio().documents()[1]->ready(); },
              "the second window is ready", [this] {
                auto& docs = app_.studio().documents();
                zorla::WindowFrame first = docs[0]->window().frame();
                zorla::WindowFrame second = docs[1]->window().frame();
                std::printf("first %s, second %s\n", first.toString().c_str(), second.toString().c_str());
                if (second != first.offset(DocumentWindow::kCascade)) {
                  return finish(false, "the second window is not 24 points right of and below the first");
                }
                const zorla::WindowFrame target{100, 120, 1000, 700};
                docs[1]->window().setFrame(target);
                waitFor([this, target] {
                  auto& d = app_.studio().documents();
                  auto stored = app_.studio().services().defaults.value(zorla::Studio::kSessionsKey);
                  return d[1]->session().frame == target.toString() && stored &&
                         stored->as_array().at(1).as_object().at("frame") == json::Value(target.toString());
                }, "the moved window's frame is recorded and stored", [this] {
                  std::printf("moved: %s\n", app_.studio().documents()[1]->session().frame->c_str());
                  finish(true, "windows cascade, and moves are recorded and stored");
                });
              });
    });
  }

  // At the window's minimum size every shown toolbar control lies inside the
  // page and is what a click at its centre reaches.
  void toolbar() {
    window().window().setFrame({40, 40, DocumentWindow::kMinWidth, DocumentWindow::kMinHeight});
    toolbarAt(0);
  }

  void toolbarAt(int tries) {
    const std::string body = R"JS(
      const width = document.documentElement.clientWidth;
      const height = document.documentElement.clientHeight;
      const controls = [...document.querySelectorAll('header.toolbar button')].filter((b) => !b.hidden);
      const unreachable = controls.filter((b) => {
        const r = b.getBoundingClientRect();
        if (r.width < 1 || r.height < 1 || r.left < 0 || r.top < 0 || r.right > width || r.bottom > height) return true;
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !(hit && b.contains(hit));
      }).map((b) => b.getAttribute('aria-label'));
      return { width, controls: controls.length, unreachable };
    )JS";
    page(body, {}, [this, tries](json::Value v) {
      const auto* o = v.if_object();
      const bool shrunk = o && o->at("width").to_number<double>() <= DocumentWindow::kMinWidth;
      if (!shrunk && tries < 100) return after(100ms, [this, tries] { toolbarAt(tries + 1); });
      std::printf("at the minimum size: %s\n", zorla::Studio::json(v).c_str());
      if (!shrunk) return finish(false, "the page did not shrink with the window");
      bool ok = o->at("controls").to_number<double>() >= 20 && o->at("unreachable").as_array().empty();
      finish(ok, ok ? "every toolbar control is reachable at the minimum window size"
                    : "toolbar controls are cut off at the minimum window size");
    });
  }

  // Real key presses into the properties panel: a new text layer's Name and
  // Text content fields take a whole phrase each, and no key becomes a tool.
  void typing() {
    page("await window.__studioCommand('insert-text'); return document.querySelectorAll('.layer-row').length;",
         [this](json::Value rows) {
           if (rows != json::Value(1)) return finish(false, "inserting a text layer did not give one layer row");
           typeInto("Name", [this] { typeInto("Text content", [this] { typed(); }); });
         });
  }

  void typeInto(const std::string& label, std::function<void()> then) {
    const std::string body =
        "const f = document.querySelector(`.inspector [aria-label=\"${label}\"]`);"
        "if (!f) return false; f.focus(); f.select(); return document.activeElement === f;";
    page(body, json::Object{{"label", label}}, [this, label, then](json::Value focused) {
      if (focused != json::Value(true)) return finish(false, "the " + label + " field could not be focused");
      for (char c : std::string(kPhrase)) {
        if (c == ' ') zorla::gui::press({}, XK_space);
        else if (std::isupper(static_cast<unsigned char>(c))) zorla::gui::press({XK_Shift_L}, XK_a + (std::tolower(c) - 'a'));
        else zorla::gui::press({}, XK_a + (c - 'a'));
      }
      // The keys are queued in order; the field's value shows when the last arrived.
      waitForValue(label, 0, then);
    });
  }

  void waitForValue(const std::string& label, int tries, std::function<void()> then) {
    page("return document.querySelector(`.inspector [aria-label=\"${label}\"]`)?.value ?? null;",
         json::Object{{"label", label}}, [this, label, tries, then](json::Value value) {
           if (value == json::Value(kPhrase)) return then();
           if (tries >= 100) return finish(false, label + " shows " + zorla::Studio::json(value) + " after typing");
           after(100ms, [this, label, tries, then] { waitForValue(label, tries + 1, then); });
         });
  }

  void typed() {
    const std::string body = R"JS(
      return {
        rows: [...document.querySelectorAll('.layer-row .layer-name')].map((b) => b.textContent),
        drawn: [...document.querySelectorAll('.canvas-area text')].map((t) => t.textContent).join(' '),
      };
    )JS";
    page(body, {}, [this](json::Value v) {
      std::printf("after typing: %s\n", zorla::Studio::json(v).c_str());
      const auto* o = v.if_object();
      const bool ok = o && o->at("rows") == json::Value(json::Array{kPhrase}) &&
                      std::string_view(o->at("drawn").as_string()).find(kPhrase) != std::string_view::npos;
      finish(ok, ok ? "typed phrases land whole in Name and Text content and add no layer"
                    : "typing into the properties panel changed more than the field");
    });
  }

  static constexpr const char* kPhrase = "Hello Zorla";

  // The acceptance run's input helpers: a click at the centre of the page's
  // Rectangle button inserts a rectangle, and keys typed into its Name field
  // rename it. The page records what reached it, and whether it was trusted.
  void syntheticInput() {
    const std::string body = R"JS(
      window.__seen = [];
      for (const type of ['mousedown', 'mouseup', 'click', 'keydown']) {
        document.addEventListener(type, (e) => window.__seen.push({
          type, trusted: e.isTrusted, key: e.key ?? null, x: e.clientX ?? null, y: e.clientY ?? null,
          label: e.target?.getAttribute?.('aria-label') ?? null }), true);
      }
      const r = document.querySelector('header.toolbar button[aria-label="Rectangle"]').getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2,
               rows: document.querySelectorAll('.layer-row').length };
    )JS";
    page(body, [this](json::Value v) {
      const auto& o = v.as_object();
      const double x = o.at("x").to_number<double>(), y = o.at("y").to_number<double>();
      std::printf("Rectangle button centre: (%.1f, %.1f)\n", x, y);
      if (o.at("rows") != json::Value(0)) return finish(false, "the page has layers before the click");
      zorla::SyntheticInput* input = app_.studio().services().input;
      if (!input || !input->mouse(window().web(), zorla::MouseEventType::moved, x, y, 0) ||
          !input->mouse(window().web(), zorla::MouseEventType::leftDown, x, y, 0) ||
          !input->mouse(window().web(), zorla::MouseEventType::leftUp, x, y, 0)) {
        return;
      }
      waitClicked(x, y, 0);
    });
  }

  void waitClicked(double x, double y, int tries) {
    const std::string body = R"JS(
      const clicks = window.__seen.filter((e) => e.type !== 'keydown');
      const field = document.querySelector('.inspector [aria-label="Name"]');
      return { clicks, rows: document.querySelectorAll('.layer-row').length, field: !!field };
    )JS";
    page(body, [this, x, y, tries](json::Value v) {
      const auto& o = v.as_object();
      if (o.at("rows") != json::Value(1) || o.at("field") != json::Value(true)) {
        if (tries >= 100) return finish(false, "the click did not insert a rectangle: " + zorla::Studio::json(v));
        return after(100ms, [this, x, y, tries] { waitClicked(x, y, tries + 1); });
      }
      std::printf("page saw: %s\n", zorla::Studio::json(o.at("clicks")).c_str());
      std::vector<std::string> order;
      for (const auto& e : o.at("clicks").as_array()) {
        const auto& event = e.as_object();
        order.emplace_back(event.at("type").as_string());
        if (event.at("trusted") != json::Value(true) || event.at("label") != json::Value("Rectangle") ||
            std::abs(event.at("x").to_number<double>() - x) > 1 || std::abs(event.at("y").to_number<double>() - y) > 1) {
          return finish(false, "a mouse event reached the page untrusted or off the button's centre");
        }
      }
      if (order != std::vector<std::string>{"mousedown", "mouseup", "click"}) {
        return finish(false, "the page did not see exactly one press, release and click");
      }
      // Keys go to the active window, which a window on Xvfb is once shown.
      waitFor([this] { return gtk_window_is_active(static_cast<zorla::GtkWindowPort&>(window().window()).gtkWindow()); },
              "the window is active", [this] { typeName(); });
    });
  }

  void typeName() {
    page("const f = document.querySelector('.inspector [aria-label=\"Name\"]'); f.focus(); f.select();"
         "window.__seen = []; return document.activeElement === f;",
         [this](json::Value focused) {
           if (focused != json::Value(true)) return finish(false, "the Name field could not be focused");
           zorla::SyntheticInput* input = app_.studio().services().input;
           // Words as one text, a blank by its own key code, and Return.
           if (!input || !input->key(window().web(), "Hello", 0, 0) || !input->key(window().web(), " ", 49, 0) ||
               !input->key(window().web(), "Zorla", 0, 0) || !input->key(window().web(), "\r", 36, 0)) {
             return;
           }
           waitTyped(0);
         });
  }

  void waitTyped(int tries) {
    const std::string body = R"JS(
      const keys = window.__seen.filter((e) => e.type === 'keydown' && e.key !== 'Shift');
      return { keys: keys.map((e) => e.key), trusted: keys.every((e) => e.trusted),
               row: document.querySelector('.layer-row .layer-name')?.textContent ?? null };
    )JS";
    page(body, [this, tries](json::Value v) {
      const auto& o = v.as_object();
      const json::Array expected{"H", "e", "l", "l", "o", " ", "Z", "o", "r", "l", "a", "Enter"};
      if (o.at("keys") != json::Value(expected) || o.at("row") != json::Value(kPhrase)) {
        if (tries >= 100) return finish(false, "typing did not rename the layer: " + zorla::Studio::json(v));
        return after(100ms, [this, tries] { waitTyped(tries + 1); });
      }
      std::printf("page saw keys: %s\n", zorla::Studio::json(v).c_str());
      const bool ok = o.at("trusted") == json::Value(true);
      finish(ok, ok ? "synthetic clicks and keys reach the page as trusted events"
                    : "synthetic keys reached the page untrusted");
    });
  }

  // A normal launch that finds the port taken shows the alert and, once it
  // is answered, exits with status 1 (from inside the application).
  void portAlert() {
    waitFor([] { return shownAlert() != nullptr; }, "the alert is shown", [this] {
      GtkMessageDialog* alert = shownAlert();
      std::printf("alert shown: %s / %s\n", text(alert, "text").c_str(), text(alert, "secondary-text").c_str());
      std::printf("windows open: %zu\n", app_.studio().documents().size());
      std::fflush(stdout);
      if (text(alert, "text") != "Unable to start local editor" || !app_.studio().documents().empty()) {
        return finish(false, "not the launch failure alert");
      }
      gtk_dialog_response(GTK_DIALOG(alert), 0);
      // Dismissing it ends the process; still running a while later is a failure.
      app_.queue().after(10s, [this] { finish(false, "the application did not exit after the alert"); });
    });
  }

  std::string mode_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_shell_driver title|sandboxed-iframe\n");
    return 2;
  }
  std::string mode = argv[1];
  int holder = -1;
  if (mode == "port-alert") {
    holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(holder, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(51981);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(holder, 1) != 0) {
      std::printf("FAIL: could not take the port first\n");
      return 3;
    }
  }
  // The application sees a plain launch: no self-test flag, no files.
  char* appArgv[] = {argv[0], nullptr};
  zorla::StudioApplication app(1, appArgv);
  Driver driver(app, mode);
  return zorla::gui::runDriven(app, driver);
}
