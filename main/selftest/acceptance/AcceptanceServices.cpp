// The services group: the desktop's accent in the page's tokens, the three
// explicit share formats, version links and the version browser, a click at
// 150 % interface scale, and the helper permission that stops live-context
// sharing. Six steps in the run's window, one after another.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SmokeImage.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/AtomicFile.h"
#include "projectmodel/ProjectFileSafety.h"

namespace zorla {

namespace {

using namespace smokeflow;

// Labels for the checks of this group. Those that include measured values, such as the accent pair
// and the PNG's size, are put together where they are used.
constexpr std::string_view kRefused = "a malformed accent is refused";
constexpr std::string_view kBuiltIn = "the built-in accent still works after leaving the system one";
constexpr std::string_view kThreeFormats = "File offers three explicit share formats";
constexpr std::string_view kSharedProject = "Share As Zorla Project prepares a validated project";
constexpr std::string_view kSharedPdf = "Share As PDF prepares a real PDF";
constexpr std::string_view kHelperOff = "clearing the helper permission stops sharing and disables the command";
constexpr std::string_view kHelperOn = "allowing it again returns the command, still off until chosen";
constexpr std::string_view kHelperLabel = "Allow live context for the local MCP helper";

// Reads one string from an object reply. A missing reply, a reply that is no object, a missing key
// and a value of another type all give an empty string, so callers need no separate test for them.
std::string text(const std::optional<json::Value>& reply, std::string_view key) {
  if (!reply || !reply->is_object()) return {};
  const auto* value = reply->get_object().if_contains(key);
  return value && value->is_string() ? std::string(value->get_string()) : std::string();
}

// Sets the helper permission in Preferences to `allowed`.
std::string helperSetting(bool allowed) {
  // The label is quoted twice: here, to become a JavaScript string, and again by JSON.stringify in
  // the page, to become the quoted value of the attribute selector.
  std::string label = Studio::json(json::Value(std::string(kHelperLabel)));
  // Clicks just when the box differs from the wanted state, so asking for the current state
  // changes nothing. The pause lets the change take effect before the dialog is closed.
  return "await window.__studioCommand('preferences');"
         "const box=await wait(()=>document.querySelector('[aria-label='+JSON.stringify(" + label +
         ")+']'),'helper toggle');if(box.checked!==" + (allowed ? "true" : "false") +
         ")box.click();await new Promise(z=>setTimeout(z,150));"
         "click('Close dialog',document.querySelector('[role=dialog]'));"
         "await wait(()=>!document.querySelector('[role=dialog]'),'preferences closed');return true;";
}

// Looks the item up afresh on each call and updates the menu first, because `enabled` would
// otherwise show the state from an earlier update. Gives null when the menu can't be had.
std::shared_ptr<MenuItem> liveContextItem(SelfTestRun& studio) {
  auto menu = studio.integrationMenu("Resources");
  if (!menu) return nullptr;
  menu->update();
  return studio.menuItem(*menu, "native-live-context");
}

// Takes the file and its fingerprint off the window. The session is a copy, so changes count once
// setSession is called, and it is read again in between so that the second change builds on what
// the window holds by then.
void unbind(DocumentWindow& window) {
  auto session = window.session();
  session.file.reset();
  window.setSession(session);
  session = window.session();
  session.fingerprint.reset();
  window.setSession(session);
}

// Last of the three formats. Looks at the first bytes instead of the file name, so a file merely
// named as a PDF would fail; so would one that can't be read.
void sharePdf(SelfTestRun& studio, const WindowPtr& window, std::function<void()> next) {
  window->delivery().shareDocument("share-pdf", false, resumeWith<const std::filesystem::path&>(
      studio, window, [next](SelfTestRun& s, const WindowPtr&, const std::filesystem::path& pdf) {
        auto bytes = ProjectFileSafety::readBounded(pdf);
        if (!s.check(bytes && bytes->starts_with("%PDF-"), kSharedPdf)) return;
        next();
      }));
}

// Decodes the picture instead of trusting its extension. An unreadable file and undecodable bytes
// both end the run as "share PNG"; a good one leads on to sharePdf.
void sharePng(SelfTestRun& studio, const WindowPtr& window, std::function<void()> next) {
  window->delivery().shareDocument("share-png", false, resumeWith<const std::filesystem::path&>(
      studio, window, [next](SelfTestRun& s, const WindowPtr& w, const std::filesystem::path& png) {
        auto bytes = ProjectFileSafety::readBounded(png);
        auto image = bytes ? SelfTestRun::decoded(*bytes) : std::nullopt;
        if (!image) return s.smokeFail("share PNG");
        bool named = png.extension() == ".png" && image->width > 0;
        if (!s.check(named, "Share As PNG works with nothing selected (" + std::to_string(image->width) + "x" +
                                std::to_string(image->height) + ")")) {
          return;
        }
        sharePdf(s, w, next);
      }));
}

}  // namespace

void SelfTestRun::acceptServices(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                            std::function<void()> done) {
  auto step = [this, &window, &folder](auto body) { return smokeflow::windowStep(*this, window, folder, body); };
  // The steps share one window, and each is handed `next` to call when it is finished. A step that
  // fails a check returns without calling it, so those behind it do not start. The steps written
  // here load their own fixture first and do not depend on the document left by the one before.
  runSteps({step([](SelfTestRun& s, const WindowPtr& w, const auto&, auto next) { s.acceptAccent(w, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto&, auto next) { s.acceptShareKinds(w, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptVersionLink(w, f, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptBrowser(w, f, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto&, auto next) { s.acceptLargeScale(w, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptHelperPermission(w, f, next); })},
           std::move(done));
}

// Pushes accents into the page as the desktop would and reads the resulting interface token before
// and after. The system's own value, or #007aff when there is none, is pushed back before the
// built-in accent is chosen.
void SelfTestRun::acceptAccent(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  // The desktop's own accent goes back once the test values were pushed.
  std::string restore = Studio::json(json::Value(app().accent().systemAccent().value_or("#007aff")));
  loadDocument(
      *window, acceptanceDocument("accept-accent", "Accent"),
      resume(*this, window, [restore, next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
        // The order matters: the accent must be set to follow the system before red is pushed, or
        // the token would not move. The malformed value has to make the call throw, which the
        // script turns into `refused`. The pauses give the styles time to change before they are
        // read.
        s.page(*w,
               "await window.__studioCommand('preferences');"
               "await wait(()=>document.querySelector('[aria-label=\"Accent color\"]'),'preferences');"
               "pick('Accent color','system');await new Promise(z=>setTimeout(z,150));"
               "const app=document.querySelector('.app');"
               "const before=getComputedStyle(app).getPropertyValue('--accent').trim();"
               "await window.__studioNative('system-accent','#ff0000');await new Promise(z=>setTimeout(z,150));"
               "const after=getComputedStyle(app).getPropertyValue('--accent').trim();"
               "let refused=false;try{await window.__studioNative('system-accent','red; }');}catch(e){refused=true;}"
               "await window.__studioNative('system-accent'," + restore + ");"
               "pick('Accent color','zorla');await new Promise(z=>setTimeout(z,120));"
               "const attr=document.documentElement.getAttribute('data-accent');"
               "click('Close dialog',document.querySelector('[role=dialog]'));"
               "await wait(()=>!document.querySelector('[role=dialog]'),'preferences closed');"
               "return {before,after,refused,attr};",
               resumeWith<std::optional<json::Value>>(s, w, [next](SelfTestRun& s2, const WindowPtr&,
                                                                   std::optional<json::Value> reply) {
                 // A missing reply gives an empty `before`, which fails the test for "#", so two
                 // empty values can't pass as a result.
                 std::string before = text(reply, "before");
                 std::string after = text(reply, "after");
                 if (!s2.check(before.starts_with("#") && before != after,
                               "the macOS accent reaches the interface tokens and follows a change (" + before +
                                   " then " + after + ")")) {
                   return;
                 }
                 // Must be a JSON true. The pointer refers into `reply`, which lives as long as
                 // this callback runs.
                 const json::Value* refused =
                     reply && reply->is_object() ? reply->get_object().if_contains("refused") : nullptr;
                 if (!s2.check(refused && *refused == json::Value(true), kRefused)) return;
                 // The built-in accent is recognised by the root element having no data-accent
                 // attribute, which the page reports as null. A missing key counts the same, so
                 // the reply itself has to be there or its absence would pass.
                 const json::Value* attr =
                     reply && reply->is_object() ? reply->get_object().if_contains("attr") : nullptr;
                 if (!s2.check(reply && reply->is_object() && (!attr || attr->is_null()), kBuiltIn)) return;
                 next();
               }));
      }));
}

// Checks that the menu offers three formats and then shares the same document as a project, a PNG
// and a PDF, one after another. The shares go through the window's delivery object, not through
// the menu items.
void SelfTestRun::acceptShareKinds(const std::shared_ptr<DocumentWindow>& window, std::function<void()> next) {
  loadDocument(*window, acceptanceDocument("accept-share", "Sharing"),
               resume(*this, window, [next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
                 auto file = s.integrationMenu("File");
                 if (!file) return;
                 auto shareAs = s.menuItem(*file, "Share As");
                 if (!shareAs) return;
                 // The submenu is brought up to date before its items are counted. A "Share As"
                 // item without a submenu fails the check below.
                 if (shareAs->submenu) shareAs->submenu->update();
                 if (!s.check(shareAs->submenu && shareAs->submenu->numberOfItems() == 3, kThreeFormats)) return;
                 w->delivery().shareDocument("share-project", false, resumeWith<const std::filesystem::path&>(
                     s, w, [next](SelfTestRun& s2, const WindowPtr& w2, const std::filesystem::path& project) {
                       auto read = Studio::readProject(project);
                       // The file is named after the fixture's title, "Sharing", while the id is
                       // read back from the written file. Together they show that the right
                       // project was exported and that it can be read again.
                       bool valid = project.filename() == "Sharing.ixa" && read && read->id == "accept-share";
                       if (!s2.check(valid, kSharedProject)) return;
                       sharePng(s2, w2, next);
                     }));
               }));
}

// Turns live sharing on, takes the permission away, gives it back, and checks the menu command
// after both changes.
void SelfTestRun::acceptHelperPermission(const std::shared_ptr<DocumentWindow>& window,
                                    const std::filesystem::path& folder, std::function<void()> next) {
  std::string fixture = acceptanceDocument("accept-helper", "Helper");
  auto file = folder / "Helper.ixa";
  // The project is written to disk before the window is tied to it, so the session's file really
  // exists. A failed write ends the run with the system's own message.
  if (auto written = AtomicFile::write(fixture, file); !written) {
    return smokeFail(written.error().localizedDescription());
  }
  loadDocument(*window, fixture, resume(*this, window, [file, next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
    // File, id and sharing are set one at a time, and the session is read again after each step so
    // that no later step writes back an outdated copy. Sharing comes last, when the window already
    // has its file and id.
    auto session = w->session();
    session.file = file;
    w->setSession(session);
    session = w->session();
    session.documentId = "accept-helper";
    w->setSession(session);
    session = w->session();
    session.shareLive = true;
    w->setSession(session);
    s.page(*w, helperSetting(false), resumeWith<std::optional<json::Value>>(s, w, [next](SelfTestRun& s2, const WindowPtr& w2,
                                                                                         std::optional<json::Value>) {
      // Clearing the permission must reach the window's session by itself; the test does not
      // switch sharing off. The menu is examined after that.
      when(s2, w2, "sharing stops", [](const DocumentWindow& d) { return !d.session().shareLive; },
           [next](SelfTestRun& s3, const WindowPtr& w3) {
             auto item = liveContextItem(s3);
             if (!item || !s3.check(!item->enabled, kHelperOff)) return;
             s3.page(*w3, helperSetting(true),
                     resumeWith<std::optional<json::Value>>(s3, w3, [next](SelfTestRun& s4, const WindowPtr& w4,
                                                                           std::optional<json::Value>) {
                       // A fixed pause, because sharing is expected to stay off: waiting for a
                       // state that already holds would end at once and prove nothing. The 0.3 s
                       // gives a wrongful restart time to show.
                       after(s4, w4, 0.3, [next](SelfTestRun& s5, const WindowPtr& w5) {
                         auto again = liveContextItem(s5);
                         // Both halves are needed: the command can be used again, yet the returned
                         // permission has not resumed sharing on its own.
                         if (!again || !s5.check(again->enabled && !w5->session().shareLive, kHelperOn)) return;
                         // Releases Helper.ixa before the run goes on, so that whatever the window
                         // does next is not tied to that file.
                         unbind(*w5);
                         next();
                       });
                     }));
           });
    }));
  }));
}

}  // namespace zorla
