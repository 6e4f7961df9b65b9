// Drives the real application in-process for the GUI tests of opening files,
// restoring windows and renderer recovery. It is the running instance, so a
// `zorla FILE` started meanwhile reaches it through the desktop's
// single-instance mechanism (a private D-Bus session under scripts/gui-run).
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
//   gui_open_driver open ZORLA      a file given on the command line opens,
//                                   again from a second `zorla`, which adds no
//                                   window; a missing file fails with status 1
//   gui_open_driver restore-first   opens two projects and stops
//   gui_open_driver restore-second  the next launch brings both back
//   gui_open_driver tabs-first      opens two projects, merges them into one
//                                   window's tabs and shows the next tab with Control+Page Down
//   gui_open_driver tabs-second     the next launch regroups them as tabs
//   gui_open_driver crash           the page's web process is killed while a
//                                   field is typed into; the same window loads
//                                   the page again, which says the last typing
//                                   may be missing
//   gui_open_driver large-first     drops pictures too large for the page's
//                                   local storage into a project, waits for
//                                   their recovery copy and kills itself (SIGKILL)
//   gui_open_driver large-second    the next launch shows the pictures again
//   gui_open_driver delegates       confirm and prompt answer at once, frames
//                                   and links stay on the page, an alert is a
//                                   sheet, the helper archive saves through a
//                                   panel byte for byte
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "main/window/RendererRecovery.h"
#include "platform/GtkWindowPort.h"
#include "tests/gui/GuiDriver.h"
#include "tests/gui/GuiFixtures.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
using zorla::gui::shownAlert;
using zorla::gui::shownFileChooser;
using zorla::gui::text;
namespace fs = std::filesystem;
namespace json = zorla::json;

// The page scripts in largeFirst and largeSecond poll for at most 30 and 20 seconds, both below
// this value, which is handed to the base driver.
constexpr auto kPatience = 45s;

// Fixtures live in the run's private data folder, so that the two halves of
// the restore test find the same files.
fs::path fixtureFolder() { return zorla::gui::fixtureFolder("open-fixtures"); }

// Returns the path that main then passes to the application as a command-line argument. The second
// halves of the two-run tests do not call it: they depend on the files and sessions that the first
// run left behind.
fs::path writeProject(const std::string& fileName, const std::string& id, const std::string& name) {
  return zorla::gui::writeEmptyProject(fixtureFolder() / fileName, id, name);
}

// One project on disk: the file's name inside the fixture folder, the project id written into it,
// and the project name that the window has to show. The id also forms the page's recovery key,
// zorla.recovery.ID, which largeFirst reads.
struct Fixture {
  std::string fileName, id, name;
};
// The project name differs from the file name, so a window titled after the file name would not
// pass shows(). The same holds for the two restore fixtures below.
const Fixture kOpened{"Open Check.ixa", "gui-open-1", "Opened From Disk"};
const Fixture kFirst{"First.ixa", "gui-restore-1", "First Restored"};
const Fixture kSecond{"Second.ixa", "gui-restore-2", "Second Restored"};
// main passes Left before Right, and bothShow() relies on that order: Left is windows()[0] and
// Right is windows()[1].
const Fixture kLeft{"Left Tab.ixa", "gui-tab-1", "Left Tab"};
const Fixture kRight{"Right Tab.ixa", "gui-tab-2", "Right Tab"};
const Fixture kLarge{"Big Paste.ixa", "gui-large-1", "Big Paste"};
// Three pictures of noise, about 4.4 MB each as PNG: more than a page may
// keep in its local storage, under the limit of a project file.
constexpr int kLargePictures = 3;

// Pids of this process's descendants that run the program `program`. (By the
// program, not the process name, which a web-process extension may change.)
std::vector<pid_t> descendantsRunning(const std::string& program) {
  // Both maps are filled completely before any ancestry is followed, because /proc may list a
  // child before its parent.
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, std::string> runs;
  // With an error code, a /proc that cannot be opened gives an empty walk instead of an exception.
  std::error_code listed;
  for (const auto& entry : fs::directory_iterator("/proc", listed)) {
    std::string base = entry.path().filename();
    // Process folders have purely numeric names. Entries such as "self" or "meminfo" are skipped
    // here, and std::stoi below would throw on them.
    if (base.empty() || base.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(base);
    // A process may exit between the listing and this read. The text is then empty, no parenthesis
    // is found in it, and the entry is skipped.
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The second field of stat is the command name in parentheses, and it may itself hold spaces
    // or parentheses, so the last one marks its end. From "42 (a) b) S 7 ..." the text after it,
    // less the separating space, is "S 7 ...", which gives state S and parent 7.
    auto close = text.rfind(')');
    // substr throws when its start lies past the end of the string, so a line cut off right after
    // the parenthesis is dropped first.
    if (close == std::string::npos || close + 2 > text.size()) continue;
    std::istringstream rest(text.substr(close + 2));
    char state;
    pid_t ppid;
    if (!(rest >> state >> ppid)) continue;
    parent[pid] = ppid;
    // The exe link of some processes, such as kernel threads, cannot be read. The error code turns
    // that into an empty name, which does not match the program looked for.
    std::error_code ec;
    runs[pid] = fs::read_symlink(entry.path() / "exe", ec).filename();
  }
  std::vector<pid_t> out;
  for (const auto& [pid, exe] : runs) {
    if (exe != program) continue;
    // Climbs from the candidate towards pid 1 until a parent is this process. If this process is
    // 100, a helper 120 is its child and 130 is the helper's child, then 130 leads to 120, whose
    // parent is 100, so 130 is reported. The walk also ends at a pid missing from the snapshot,
    // and testing contains() first keeps parent[p] from inserting an entry.
    for (pid_t p = pid; p > 1 && parent.contains(p); p = parent[p]) {
      if (parent[p] == ::getpid()) {
        out.push_back(pid);
        break;
      }
    }
  }
  return out;
}

// Plays the one scenario named by the mode as a chain of steps: each waits for a condition, acts
// or checks, and hands over to the next, until finish gives the verdict. The lambdas hold copies
// of the locals they need, since they may run after the method that created them has returned.
class Driver : public zorla::gui::GuiDriver {
 public:
  // zorla is the program that runZorla starts as a second process. It is used in the "open" mode
  // and is empty when no second argument was given.
  Driver(zorla::StudioApplication& app, std::string mode, std::string zorla)
      : GuiDriver(app, kPatience), mode_(std::move(mode)), zorla_(std::move(zorla)) {}

  // Picks the first step of the scenario. What the mode needs on disk has been prepared by main
  // before the application was created, so a new mode that starts from a file needs a line there
  // as well.
  void start() {
    if (mode_ == "open") return openFile();
    if (mode_ == "restore-first") return restoreFirst();
    if (mode_ == "restore-second") return restoreSecond();
    if (mode_ == "tabs-first") return tabsFirst();
    if (mode_ == "tabs-second") return tabsSecond();
    if (mode_ == "crash") return crash();
    if (mode_ == "delegates") return delegates();
    if (mode_ == "large-first") return largeFirst();
    if (mode_ == "large-second") return largeSecond();
    finish(false, "unknown mode " + mode_);
  }
 private:
  // This refers to the studio's own list, which changes as windows open and close. The wait
  // conditions therefore test its size before they index it, and the steps look windows up again
  // instead of keeping the reference.
  const std::vector<std::shared_ptr<DocumentWindow>>& windows() { return studio().documents(); }
  static std::string shownTitle(DocumentWindow& w) {
    return static_cast<zorla::GtkWindowPort&>(w.window()).displayedTitle();
  }
  // The window's page is ready and shows `name`, and so does its title bar.
  static bool shows(DocumentWindow& w, const std::string& name) {
    // The state may still be null while the page loads, so it is tested before its name is read.
    // Both the name reported by the page and the displayed title have to match; if one lags
    // behind, the wait goes on.
    return w.ready() && w.state() && w.state()->name == name && shownTitle(w) == name;
  }

  // Runs `zorla FILE` and hands its exit status and standard error on.
  void runZorla(const fs::path& file, std::function<void(int, const std::string&)> then) {
    // The result arrives through a callback because this process is the running instance that has
    // to answer the very command it started.
    runCommand({zorla_, file.string()}, std::move(then));
  }

  void openFile() {
    waitFor([this] { return windows().size() == 1 && shows(*windows()[0], kOpened.name); },
            "the file given on the command line shows its name", [this] {
              auto& w = *windows()[0];
              std::printf("window shows \"%s\", bound to %s\n", shownTitle(w).c_str(), w.session().file->c_str());
              // Showing the right name does not prove that the window is tied to the file, so the
              // session's path is compared separately.
              if (w.session().file != fixtureFolder() / kOpened.fileName) {
                return finish(false, "the window is not bound to the file");
              }
              openAgain();
            });
  }

  void openAgain() {
    // Kept to compare identity: a window closed and replaced by a new one would still leave the
    // count at one, but not this address.
    DocumentWindow* first = windows()[0].get();
    // The extra "." spells the path differently from the one used at launch, FOLDER/./Open
    // Check.ixa against FOLDER/Open Check.ixa, so the application has to recognise the same file
    // behind two spellings.
    runZorla(fixtureFolder() / "." / kOpened.fileName, [this, first](int status, const std::string&) {
      std::printf("second zorla with the same file exited %d; windows open: %zu\n", status, windows().size());
      if (status != 0) return finish(false, "the second instance did not report success");
      if (windows().size() != 1 || windows()[0].get() != first) return finish(false, "opening it again added a window");
      openMissing();
    });
  }

  // No fixture with this name is written, so the open has to fail. The failure is checked in two
  // places: the exit status and standard error of the second process, and the alert shown by this
  // one.
  void openMissing() {
    runZorla(fixtureFolder() / "Missing.ixa", [this](int status, const std::string& err) {
      std::printf("zorla with a missing file exited %d; it said: %s", status, err.c_str());
      if (status != 1) return finish(false, "a file that failed to open was reported as opened");
      // The whole output is compared, final newline included, so any further message on standard
      // error fails the test too.
      const std::string line = "zorla: " + (fixtureFolder() / "Missing.ixa").string() +
                               ": Unable to open project: The file or its folder does not exist.\n";
      if (err != line) return finish(false, "the failed file is not named on standard error with its reason");
      waitFor([] { return shownAlert() != nullptr; }, "the failure is shown", [this] {
        GtkMessageDialog* alert = shownAlert();
        std::printf("alert: %s / %s\n", text(alert, "text").c_str(), text(alert, "secondary-text").c_str());
        // It names the file, and sits on the window it is about.
        const std::string about = "\u201CMissing.ixa\u201D in " + fixtureFolder().string() +
                                  ": The file or its folder does not exist.";
        GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(alert));
        // Everything is read from the alert before the response below, which may destroy it. The
        // parent must be the project's window, and the failed open must not have added a second
        // one.
        bool ok = text(alert, "text") == "Unable to open project" && text(alert, "secondary-text") == about &&
                  windows().size() == 1 && parent &&
                  parent == dynamic_cast<zorla::GtkWindowPort&>(windows()[0]->window()).gtkWindow();
        gtk_dialog_response(GTK_DIALOG(alert), 0);
        finish(ok, ok ? "files open from the command line, once, and failures are reported"
                      : "the failure alert or the window count is wrong");
      });
    });
  }

  // The files were given as First, then Second, and the windows must stand in that order.
  // restoreSecond expects the same order from the stored records.
  void restoreFirst() {
    waitFor([this] { return windows().size() == 2 && shows(*windows()[0], kFirst.name) && shows(*windows()[1], kSecond.name); },
            "both projects show", [this] {
              auto stored = studio().services().defaults.value(zorla::Studio::kSessionsKey);
              std::printf("stored: %s\n", stored ? zorla::Studio::json(*stored).c_str() : "nothing");
              // The kind is tested before as_array(), which throws on any other kind of value.
              bool ok = stored && stored->is_array() && stored->as_array().size() == 2;
              finish(ok, ok ? "two windows are open and stored" : "the two sessions were not stored");
            });
  }

  // This run is launched without any file argument, so both windows have to come from the stored
  // sessions.
  void restoreSecond() {
    auto stored = studio().services().defaults.value(zorla::Studio::kSessionsKey);
    if (!stored || !stored->is_array() || stored->as_array().size() != 2) {
      return finish(false, "the first run left no two sessions");
    }
    // The ids are copied before the wait, so the windows are compared with what was stored at this
    // point even if the value is rewritten while they open. ids[i] belongs to windows()[i].
    std::vector<std::string> ids;
    for (const auto& record : stored->as_array()) ids.emplace_back(record.as_object().at("sessionId").as_string());
    waitFor([this] { return windows().size() == 2 && shows(*windows()[0], kFirst.name) && shows(*windows()[1], kSecond.name); },
            "both windows come back", [this, ids] {
              for (std::size_t i = 0; i < 2; ++i) {
                auto& w = *windows()[i];
                std::printf("window %zu: \"%s\", session %s, file %s\n", i, shownTitle(w).c_str(),
                            w.session().sessionId.c_str(), w.session().file ? w.session().file->c_str() : "none");
                if (w.session().sessionId != ids[i]) return finish(false, "a window came back with another session");
              }
              bool files = windows()[0]->session().file == fixtureFolder() / kFirst.fileName &&
                           windows()[1]->session().file == fixtureFolder() / kSecond.fileName;
              // A restore that brings both windows back but also raises an alert counts as a
              // failure.
              bool quiet = shownAlert() == nullptr;
              finish(files && quiet, files && quiet ? "a relaunch restores both windows from their files"
                                                    : "the restored windows lost their files or an alert came up");
            });
  }

  // The indices follow the order of opening, not the order of the tabs. The tab steps therefore go
  // on using windows()[0] for Left and windows()[1] for Right after the merge.
  bool bothShow() {
    return windows().size() == 2 && shows(*windows()[0], kLeft.name) && shows(*windows()[1], kRight.name);
  }
  // The two windows' tab group, in tab order, as their titles.
  std::string group() {
    // Needs at least one open window, which the callers make sure of by waiting for bothShow()
    // first. A window without a tab group gives an empty string; a merged pair gives, for example,
    // "[Right Tab][Left Tab]".
    auto tabbed = studio().tabs().tabbedWindows(windows()[0]->window());
    std::string out;
    for (auto* port : tabbed.value_or(std::vector<zorla::WindowPort*>{})) out += "[" + port->title() + "]";
    return out;
  }
  std::shared_ptr<zorla::Menu> windowMenu() { return studio().menus().windowsMenu(); }
  // Passes on the result of chooseItem for the first item with this title, and returns false when
  // there is no such item. tabsFirst takes either refusal as the command not being enabled.
  bool choose(const std::string& title) {
    for (const auto& item : windowMenu()->items()) {
      if (item->title == title) return windowMenu()->chooseItem(*item);
    }
    return false;
  }
  // Requires the strip widget to be mapped on the screen as well as the port to hold the expected
  // number of tabs; a strip that exists but is hidden does not count.
  bool stripShows(DocumentWindow& w, std::size_t tabs) {
    auto& port = static_cast<zorla::GtkWindowPort&>(w.window());
    GtkWidget* strip = port.content().strip();
    return strip && gtk_widget_get_mapped(strip) && port.tabStrip() && port.tabStrip()->tabs.size() == tabs;
  }

  void tabsFirst() {
    // The merge is expected to gather the tabs behind the key window, so the outcome depends on
    // which window is key. Waiting for Right to be key fixes the expected order as Right, then
    // Left.
    waitFor([this] { return bothShow() && studio().isKey(*windows()[1]); }, "both projects show, the second key",
            [this] {
              if (!choose("Merge All Windows")) return finish(false, "Merge All Windows was not enabled");
              waitFor([this] {
                return group() == "[Right Tab][Left Tab]" && !windows()[0]->window().isVisible() &&
                       stripShows(*windows()[1], 2);
              }, "the key window's group holds both, with the other hidden behind a strip of two", [this] {
                // Show Next Tab from the keyboard: Control+Page Down on this desktop.
                zorla::gui::press({XK_Control_L}, XK_Next);
                // Right is the first tab, so the next one is Left, windows()[0]. The two windows
                // swap visibility, and the strip of two must now be shown by the window that came
                // forward.
                waitFor([this] {
                  return studio().isKey(*windows()[0]) && windows()[0]->window().isVisible() &&
                         !windows()[1]->window().isVisible() && stripShows(*windows()[0], 2);
                }, "the next tab comes forward as the key window", [this] {
                  auto stored = studio().services().defaults.value(zorla::Studio::kSessionsKey);
                  std::printf("stored: %s\n", stored ? zorla::Studio::json(*stored).c_str() : "nothing");
                  // The group is named after the session of its first tab, here Right, and both
                  // stored records must carry that id as their tabGroup.
                  std::string first = windows()[1]->session().sessionId;
                  bool grouped = stored && stored->is_array() && stored->as_array().size() == 2;
                  // When the stored value is missing or has the wrong size, the loop runs over an
                  // empty array and the result stays false. A record without a tabGroup gives a
                  // null pointer, which fails the test as well.
                  for (const auto& record : grouped ? stored->as_array() : json::Array{}) {
                    const auto* group = record.as_object().if_contains("tabGroup");
                    grouped = grouped && group && group->is_string() && group->as_string() == first;
                  }
                  finish(grouped, grouped ? "merged tabs switch with Control+Page Down and are stored as one group"
                                          : "the stored sessions do not name one group");
                });
              });
            });
  }

  void tabsSecond() {
    waitFor([this] { return bothShow(); }, "both windows come back", [this] {
      // Tabs follow the order the windows were restored in.
      waitFor([this] {
        // Comparing the two visibilities with != asks for exactly one shown window without saying
        // which.
        return group() == "[Left Tab][Right Tab]" &&
               windows()[0]->window().isVisible() != windows()[1]->window().isVisible();
      }, "the restored windows are one group of two, one of them shown", [this] {
        bool quiet = shownAlert() == nullptr;
        finish(quiet, quiet ? "a relaunch regroups the tabs" : "an alert came up");
      });
    });
  }

  // A layer's name field being typed into when the web process dies.
  static constexpr const char* kTyping =
      "await window.__studioCommand('insert-rectangle');"
      "const f = document.querySelector('.inspector input[type=text]');"
      "if (!f) return false; f.focus(); f.value += 'ab'; f.dispatchEvent(new Event('input', { bubbles: true }));"
      "return true;";
  // Joins the texts of all notices with "|". Without any notice the empty string becomes null,
  // which toldTypingMissing reads as empty text.
  static constexpr const char* kNotices =
      "return [...document.querySelectorAll('.notice-text')].map((n) => n.textContent).join('|') || null;";

  static bool typing(const DocumentWindow& w) { return w.state() && w.state()->menu && w.state()->menu->editing; }

  void crash() {
    waitFor([this] { return windows().size() == 1 && shows(*windows()[0], kOpened.name); }, "the project shows",
            [this] {
              page(kTyping, [this](json::Value focused) {
                // The script answers false when the inspector has no text field, in which case
                // nothing was typed and the crash would prove nothing.
                if (focused != json::Value(true)) return finish(false, "no text field to type into");
                // The kill waits until the window's reported state says that a field is being
                // edited, so that the application knows about the typing when the process dies.
                waitFor([this] { return typing(*windows()[0]); }, "the page reports typing", [this] { crashTyping(); });
              });
            });
  }

  void largeFirst() {
    waitFor([this] { return windows().size() == 1 && shows(*windows()[0], kLarge.name); }, "the project shows", [this] {
      // Noise hardly compresses, which keeps each picture large: 1100 x 1000 pixels with three
      // random channels are 3.3 million bytes, about 4.4 million characters in base64. After the
      // drop the script polls for up to 30 seconds until the project's recovery entry is marked as
      // large, and returns whatever it found, so a timeout shows up in the check below.
      const std::string body = R"JS(
        const noise = () => {
          const canvas = document.createElement('canvas');
          canvas.width = 1100;
          canvas.height = 1000;
          const context = canvas.getContext('2d');
          const pixels = context.createImageData(canvas.width, canvas.height);
          for (let i = 0; i < pixels.data.length; i += 1) pixels.data[i] = (i % 4 === 3) ? 255 : Math.random() * 256;
          context.putImageData(pixels, 0, 0);
          return canvas.toDataURL('image/png').slice('data:image/png;base64,'.length);
        };
        const files = [];
        for (let i = 0; i < count; i += 1) files.push({ name: `noise-${i}.png`, type: 'image/png', data: noise() });
        const added = await window.__studioNative('drop-files', { files, x: 100, y: 100 });
        const started = Date.now();
        while (Date.now() - started < 30000) {
          if (localStorage.getItem(`zorla.recovery.${id}`)?.includes('"large":true')) break;
          await new Promise((resolve) => setTimeout(resolve, 100));
        }
        return { added, chars: files.reduce((n, f) => n + f.data.length, 0),
                 marker: localStorage.getItem(`zorla.recovery.${id}`),
                 notices: [...document.querySelectorAll('.notice-text')].map((n) => n.textContent) };
      )JS";
      // The members of this object are the values that the script reads as count and id.
      page(body, json::Object{{"count", kLargePictures}, {"id", kLarge.id}}, [this](json::Value v) {
        std::printf("page saw: %s\n", zorla::Studio::json(v).c_str());
        const auto* seen = v.if_object();
        const auto* marker = seen ? seen->if_contains("marker") : nullptr;
        // The marker is JSON text from local storage, or null when no entry was written. Without
        // the large mark the run stops here, because killing the application before the copy is
        // kept would leave the next launch nothing to recover.
        if (!marker || !marker->is_string() || std::string_view(marker->get_string()).find("\"large\":true") == std::string_view::npos) {
          return finish(false, "the large recovery copy was not kept");
        }
        std::printf("killing this whole application with SIGKILL\n");
        // SIGKILL runs no exit handlers, so buffered output would be lost without this flush. This
        // path does not call finish either: the process ends by the signal instead of with status
        // 0 or 3.
        std::fflush(stdout);
        ::kill(::getpid(), SIGKILL);
      });
    });
  }

  void largeSecond() {
    // Compares the name in the state but not the displayed title, as shows() would, because a
    // project recovered with unsaved changes has a title that says so.
    waitFor([this] { return windows().size() == 1 && windows()[0]->ready() && windows()[0]->state() &&
                            windows()[0]->state()->name == kLarge.name; },
            "the project comes back", [this] {
              // Collects the length of each image's href until there are enough images or 20
              // seconds have passed. On a timeout it still returns what it has, and the count
              // below then fails.
              const std::string body = R"JS(
                const started = Date.now();
                let images = [];
                while (Date.now() - started < 20000) {
                  images = [...document.querySelectorAll('image')].map((i) => (i.getAttribute('href') ?? '').length);
                  if (images.length >= count) break;
                  await new Promise((resolve) => setTimeout(resolve, 100));
                }
                return { images, state: await window.__studioState() };
              )JS";
              page(body, json::Object{{"count", kLargePictures}}, [this](json::Value v) {
                const auto* seen = v.if_object();
                const auto* images = seen ? seen->if_contains("images") : nullptr;
                const auto* state = seen ? seen->if_contains("state") : nullptr;
                std::size_t large = 0;
                if (images && images->is_array()) {
                  // Counts hrefs longer than a million characters. A noise picture has about 4.4
                  // million, so an image that came back with a short or empty reference is not
                  // counted.
                  for (const auto& n : images->get_array()) large += n.is_int64() && n.get_int64() > 1'000'000;
                }
                // The pictures were dropped in but not saved to the project file, so the recovered
                // project has to be marked as changed.
                bool dirty = state && state->is_object() && json::boolMember(state->get_object(), "dirty") == true;
                std::printf("pictures over 1 MB: %zu; dirty: %d; title \"%s\"\n", large, dirty,
                            shownTitle(*windows()[0]).c_str());
                bool ok = large == kLargePictures && dirty;
                finish(ok, ok ? "the pictures of a killed application came back from its recovery copy"
                              : "the pictures did not come back after the application was killed");
              });
            });
  }

  void crashTyping() {
    // With exactly one web process among the descendants, the pid is certain to belong to this
    // window's page. With none or several there is no telling which to kill.
    auto pids = descendantsRunning("WebKitWebProcess");
    if (pids.size() != 1) return finish(false, "expected one web process, found " + std::to_string(pids.size()));
    DocumentWindow* window = windows()[0].get();
    std::printf("killing web process %d\n", pids[0]);
    ::kill(pids[0], SIGKILL);
    // The page must first be seen to go away. Otherwise the wait below could be met at once by the
    // old page, whose state still looks ready until the death of its process is noticed.
    waitFor([window] { return !window->ready(); }, "the page is gone", [this, window, old = pids[0]] {
      // With its unsaved edit, recovered: the title says "Edited".
      waitFor([this, window] { return windows().size() == 1 && windows()[0].get() == window && window->ready() &&
                                      window->state() && window->state()->name == kOpened.name &&
                                      window->state()->dirty; },
              "the same window shows the project again", [this, window, old] {
                auto now = descendantsRunning("WebKitWebProcess");
                std::printf("web processes now: %zu (%d before); renderer exits: %zu; title \"%s\"\n",
                            now.size(), old, window->rendererExits().size(), shownTitle(*window).c_str());
                // A different pid shows that a new process serves the page, and a single recorded
                // exit shows that it did not die again while reloading.
                bool ok = now.size() == 1 && now[0] != old && window->rendererExits().size() == 1;
                if (!ok) return finish(false, "the page did not come back in a new web process");
                toldTypingMissing(0);
              });
    });
  }

  // The page that came back says that the last typing may be missing.
  void toldTypingMissing(int tries) {
    // The notice may appear some time after the page is ready, so the page is read again and
    // again. The search covers the joined text, which allows other notices beside the expected
    // one.
    pageReading(kNotices, [this, tries](json::Value shown) {
      const std::string text = shown.is_string() ? std::string(shown.as_string()) : "";
      if (text.find(zorla::RendererRecovery::kTypingMayBeMissing) != std::string::npos) {
        std::printf("the page says: %s\n", text.c_str());
        return finish(true, "a killed web process is replaced, the page reloads in the same window and says the last typing may be missing");
      }
      // Counting starts at 0 and the attempt numbered 51 gives up, so the page is read at most 52
      // times with 51 pauses of 100 ms, a little over five seconds.
      if (tries > 50) return finish(false, "the page does not say the last typing may be missing: " + text);
      after(100ms, [this, tries] { toldTypingMissing(tries + 1); });
    });
  }

  void delegates() {
    waitFor([this] { return windows().size() == 1 && windows()[0]->ready(); }, "the page is ready", [this] {
      // Tries what the application has to refuse: a confirm and a prompt, three frames filled from
      // srcdoc, a web address and a data URL, and a link that would leave the page. The pause of
      // 1500 ms gives the frames and the link time to load if they were let through. A frame whose
      // document is out of reach or lacks the element x reports "empty".
      const std::string body = R"JS(
        const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
        const confirmed = window.confirm('Continue?');
        const prompted = window.prompt('Name?', 'suggested');
        const frames = [];
        for (const set of [(f) => { f.srcdoc = '<p id="x">loaded</p>'; }, (f) => { f.src = 'https://example.com/'; },
                           (f) => { f.src = 'data:text/html,<p id="x">loaded</p>'; }]) {
          const frame = document.createElement('iframe');
          set(frame);
          document.body.appendChild(frame);
          frames.push(frame);
        }
        const before = location.href;
        const link = document.createElement('a');
        link.href = '/index.html?clicked';
        document.body.appendChild(link);
        link.click();
        await wait(1500);
        const loaded = frames.map((f) => { try { return f.contentDocument?.getElementById('x') ? 'loaded' : 'empty'; }
                                           catch { return 'other origin'; } });
        return { confirmed, prompted, loaded, stayed: location.href === before };
      )JS";
      page(body, [this](json::Value v) {
        std::printf("page saw: %s\n", zorla::Studio::json(v).c_str());
        // The dialogs must answer as if cancelled, false for confirm and null for prompt, none of
        // the frames may hold its content, and the address must be unchanged.
        const json::Value expected = json::Object{{"confirmed", false}, {"prompted", nullptr},
                                                  {"loaded", json::Array{"empty", "empty", "empty"}}, {"stayed", true}};
        if (v != expected) return finish(false, "a dialog, frame or link did not behave as the page expects");
        alertSheet();
      });
    });
  }

  void alertSheet() {
    // An alert halts the page's script until it is answered. Raising it from a timer lets this
    // script return its result first. The flag is set after the alert call, so it tells that the
    // script went on.
    page("setTimeout(() => { window.alert('Hello from the page'); window.__afterAlert = true; }, 300); return true;",
         [this](json::Value) {
           waitFor([] { return shownAlert() != nullptr; }, "the alert is shown", [this] {
             GtkMessageDialog* alert = shownAlert();
             // Being transient for the document's window is what makes the alert a sheet of that
             // window here.
             bool sheet = gtk_window_get_transient_for(GTK_WINDOW(alert)) ==
                          static_cast<zorla::GtkWindowPort&>(windows()[0]->window()).gtkWindow();
             std::printf("alert: \"%s\", attached to the window: %d\n", text(alert, "text").c_str(), sheet);
             if (text(alert, "text") != "Hello from the page" || !sheet) return finish(false, "not the page's alert sheet");
             gtk_dialog_response(GTK_DIALOG(alert), 0);
             // The page is asked about its flag after the alert has gone, since its script stands
             // still while the alert is up.
             waitFor([] { return shownAlert() == nullptr; }, "the alert is gone", [this] {
               page("return window.__afterAlert === true;", [this](json::Value after) {
                 if (after != json::Value(true)) return finish(false, "the page did not go on after the alert");
                 helperArchive();
               });
             });
           });
         });
  }

  void helperArchive() {
    page("const a = document.createElement('a'); a.href = '/tessaron-mcp.zip'; document.body.appendChild(a); "
         "a.click(); return true;",
         [this](json::Value) {
           waitFor([] { return shownFileChooser() != nullptr; }, "the save panel is shown", [this] {
             auto* panel = shownFileChooser();
             auto* chooser = GTK_FILE_CHOOSER(panel);
             // GTK hands over ownership of the returned string, so it is released with g_free. The
             // pointer may be null, which the checks below allow for.
             std::unique_ptr<char, decltype(&g_free)> name(gtk_file_chooser_get_current_name(chooser), &g_free);
             std::printf("save panel proposes \"%s\"\n", name ? name.get() : "");
             if (!name || std::string(name.get()) != "tessaron-mcp.zip") return finish(false, "wrong proposed name");
             // The file is saved under another name than the proposed one, which shows that the
             // path chosen in the panel is used.
             fs::path saved = fixtureFolder() / "helper.zip";
             saveAs(saved, [this, saved] {
               waitFor([saved] { return fs::exists(saved); }, "the archive is saved", [this, saved] {
                 auto read = [](const fs::path& p) {
                   std::ifstream in(p, std::ios::binary);
                   return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                 };
                 // A file that cannot be opened reads as an empty string, and two empty strings
                 // would compare as equal; the last condition rules that out.
                 bool same = read(saved) == read(studio().resources() / "tessaron-mcp.zip") && !read(saved).empty();
                 std::printf("saved %zu bytes, same as the bundle's: %d\n", read(saved).size(), same);
                 finish(same, same ? "page dialogs, frames, links, alerts and the helper archive behave"
                                   : "the saved archive differs from the bundle's");
               });
             });
           });
         });
  }

  std::string mode_;
  std::string zorla_;
};

}  // namespace

int main(int argc, char** argv) {
  // Status 2 for a missing mode keeps wrong usage apart from the verdicts 0 and 3. An unknown mode
  // is reported later, by start().
  if (argc < 2) {
    std::fprintf(stderr, "usage: gui_open_driver open ZORLA | restore-first | restore-second | crash\n");
    return 2;
  }
  std::string mode = argv[1];
  std::string zorla = argc > 2 ? argv[2] : "";
  // What the application is launched with: as `zorla FILE...` would be.
  std::vector<std::string> args{argv[0]};
  // Modes without a line here launch with no file at all. For the second halves that is essential:
  // a file on the command line would open a window that the test expects to be restored.
  if (mode == "open" || mode == "crash") args.push_back(writeProject(kOpened.fileName, kOpened.id, kOpened.name));
  if (mode == "tabs-first") {
    args.push_back(writeProject(kLeft.fileName, kLeft.id, kLeft.name));
    args.push_back(writeProject(kRight.fileName, kRight.id, kRight.name));
  }
  if (mode == "large-first") args.push_back(writeProject(kLarge.fileName, kLarge.id, kLarge.name));
  if (mode == "restore-first") {
    args.push_back(writeProject(kFirst.fileName, kFirst.id, kFirst.name));
    args.push_back(writeProject(kSecond.fileName, kSecond.id, kSecond.name));
  }
  // These pointers lead into the strings of args, so args must not change from here on and has to
  // outlive the application. The closing null is the usual end of an argument vector and is not
  // counted in the size passed below.
  std::vector<char*> appArgv;
  for (auto& a : args) appArgv.push_back(a.data());
  appArgv.push_back(nullptr);
  zorla::StudioApplication app(static_cast<int>(args.size()), appArgv.data());
  // Declared after the application it refers to, so it is destroyed first.
  Driver driver(app, mode, zorla);
  return zorla::gui::runDriven(app, driver);
}
