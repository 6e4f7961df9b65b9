// Two steps of the services group: version links (refused forms, the
// declared scheme, a link handed to us over the session bus as the desktop
// would, and a link to a closed project opening its recent file first), and
// the version browser of a bound file with Restore and one Undo.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/links/VersionLink.h"
#include "main/menus/MenuModel.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/versions/VersionBrowser.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/AtomicFile.h"

namespace zorla {

namespace {

using namespace smokeflow;

// Each label in this group belongs to one check. Three of them, kLinkedPreview, kRestored and
// kUndone, are checked with a literal true: the proof is the wait before them, since their check
// is reached only from that wait's continuation.
constexpr std::string_view kRefusedLinks = "unsupported version links are refused before any lookup";
constexpr std::string_view kScheme = "the bundle registers the version link scheme";
constexpr std::string_view kLinkedPreview = "an external version link opens the read-only preview in its project window";
constexpr std::string_view kRecentFirst = "a link to a closed project opens that recent file first";
constexpr std::string_view kStoreHolds = "the version store holds the earlier bytes";
constexpr std::string_view kBrowseAll = "Revert To offers Browse All Versions";
constexpr std::string_view kBrowserLists =
    "the version browser lists versions and previews the selected one from its own bytes";
constexpr std::string_view kBrowserTitle = "the browser names the version's own project title";
constexpr std::string_view kRestored = "Restore replaces the window from that version";
constexpr std::string_view kUndone = "one Undo returns to the current design";

// Saves a version named "Checkpoint" through the page's form and answers
// the id the page stored it under.
constexpr const char* kSaveSnapshot =
    "await window.__studioCommand('snapshot');"
    "const form=await wait(()=>document.querySelector('[role=dialog] form')||document.querySelector('form'),"
    "'snapshot form');const input=form.querySelector('input');"
    "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype,'value').set.call(input,'Checkpoint');"
    "input.dispatchEvent(new Event('input',{bubbles:true}));await new Promise(z=>setTimeout(z,60));"
    "form.requestSubmit();await wait(()=>!document.querySelector('form'),'snapshot saved');"
    "await new Promise(z=>setTimeout(z,200));"
    "const db=await new Promise((ok,no)=>{const r=indexedDB.open('tessaron-projects');"
    "r.onsuccess=()=>ok(r.result);r.onerror=()=>no(r.error);});"
    "const records=await new Promise((ok,no)=>{const r=db.transaction('snapshots').objectStore('snapshots')"
    ".index('documentId').getAll('accept-link');r.onsuccess=()=>ok(r.result);r.onerror=()=>no(r.error);});"
    "db.close();const open=document.querySelector('[role=dialog]');if(open)click('Close dialog',open);"
    "await wait(()=>!document.querySelector('[role=dialog]'),'dialogs closed');return records[0]&&records[0].id;";

// Tests the state pointer before reading the name, so a window without a state simply does not
// match. restoreAndUndo polls this, because a restore or an undo shows up in the window some time
// after it was asked for.
bool isState(const DocumentWindow& window, std::string_view name) {
  return window.state() && window.state()->name == name;
}

// Edits a local copy and hands it back through setSession; a change made to the copy alone would
// not reach the window. Each call reads the session afresh, so consecutive calls build on one
// another.
void storeSession(DocumentWindow& window, const std::function<void(WindowSession&)>& change) {
  auto session = window.session();
  change(session);
  window.setSession(session);
}

// The new window of the recent file shows the history; it closes, and the
// run's window comes back as the key window.
void recentOpened(SelfTestRun& studio, const WindowPtr& opened, const std::weak_ptr<DocumentWindow>& run,
                  std::function<void()> next) {
  // The script's reply is ignored. It serves as a wait for the history dialog, and the check after
  // it goes by the new window's own state.
  studio.page(*opened,
              "await wait(()=>document.querySelector('[role=dialog]')&&document.body.innerText.includes("
              "'Version history'),'history opened from a recent file');return true;",
              resumeWith<std::optional<json::Value>>(studio, opened, [run, next](SelfTestRun& s, const WindowPtr& w,
                                                                                std::optional<json::Value>) {
                // The id is the one linkToClosedProject wrote into the recent file, so it tells
                // this window from the run's window, which holds "accept-link".
                if (!s.check(w->state() && w->state()->id == "accept-link-recent", kRecentFirst)) return;
                s.hooks().smokeRecentProjects.reset();
                w->closeApproved();
                // The run's window is held weakly all along this path, so a pending callback does
                // not keep it alive. If it has gone, nothing is presented and the wait below
                // cannot come true.
                if (auto r = run.lock()) {
                  r->window().present();
                  s.app().services().app.activate();
                }
                // Closing and activating may both finish later, so the next step waits for both
                // results: a single open document left, and the run's window as key window. Going
                // on earlier could send the next step's input to the window that is closing.
                s.until("recent closed", [weak = s.weak_from_this(), run] {
                  auto self = weak.lock();
                  auto r = run.lock();
                  return self && r && self->app().documents().size() == 1 && self->app().isKey(*r);
                }, next);
              }));
}

// Writes a project that no window shows, offers it as the sole recent file, and then opens a link
// to it. Control passes to recentOpened through the ready hook, and `next` is called once the
// extra window has closed again.
void linkToClosedProject(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& folder,
                         std::function<void()> next) {
  auto file = folder / "Linked recent.ixa";
  if (auto written = AtomicFile::write(SelfTestRun::acceptanceDocument("accept-link-recent", "Linked recent"), file);
      !written) {
    return studio.smokeFail(written.error().localizedDescription());
  }
  // Both hooks must be in place before the link is opened: the list is where the project is to be
  // found, and the override is what receives the window that opens for it.
  studio.hooks().smokeRecentProjects = std::vector<std::filesystem::path>{file};
  studio.hooks().smokeReadyOverride = [weak = studio.weak_from_this(), run = std::weak_ptr<DocumentWindow>(window),
                                       next](const WindowPtr& opened) {
    if (auto self = weak.lock()) recentOpened(*self, opened, run, next);
  };
  // The second part is a stored snapshot id in acceptVersionLink, but plain "none" here. That is
  // enough, since recentOpened waits for the history dialog and checks the document id, not a
  // particular version.
  studio.app().versionLinks().openVersionLink(VersionLink::make("accept-link-recent", "none"), 0, false);
}

// Restores the version shown in the browser, waits for the title to become "Earlier", undoes once
// and waits for "Current". The two titles are the evidence, so both documents must keep different
// names.
void restoreAndUndo(SelfTestRun& studio, const WindowPtr& window, const std::filesystem::path& file,
                    std::shared_ptr<VersionBrowser> browser, std::function<void()> next) {
  window->versions().showVersionBrowser(browser);
  // The lambda's copy of the shared pointer keeps the browser alive over the delay until apply is
  // called on it.
  after(studio, window, 0.2, [file, browser, next](SelfTestRun& s, const WindowPtr& w) {
    browser->apply();
    // The condition holds the window weakly and answers false once it is gone, so polling never
    // touches a destroyed window.
    s.until("restored version", [held = std::weak_ptr<DocumentWindow>(w)] {
      auto d = held.lock();
      return d && isState(*d, "Earlier");
    }, resume(s, w, [file, next](SelfTestRun& s2, const WindowPtr& w2) {
      if (!s2.check(true, kRestored)) return;
      s2.js(*w2, "return await window.__studioCommand('undo');",
            resumeWith<std::optional<json::Value>>(s2, w2, [file, next](SelfTestRun& s3, const WindowPtr& w3,
                                                                        std::optional<json::Value>) {
              s3.until("undone restore", [held = std::weak_ptr<DocumentWindow>(w3)] {
                auto d = held.lock();
                return d && isState(*d, "Current");
              }, resume(s3, w3, [file, next](SelfTestRun& s4, const WindowPtr& w4) {
                if (!s4.check(true, kUndone)) return;
                (void)s4.app().services().versions.removeOtherVersions(file);
                // Takes back the file binding made in acceptBrowser, so what runs next does not
                // find this window tied to Browse.ixa.
                storeSession(*w4, [](WindowSession& session) { session.file.reset(); });
                storeSession(*w4, [](WindowSession& session) { session.fingerprint.reset(); });
                next();
              }));
            }));
    }));
  });
}

}  // namespace

// Checks the refused forms and the scheme at once, then goes on asynchronously: load a project,
// save a snapshot in the page, send its link over the bus, wait for the preview, and finish with
// the closed project. A failed check returns without calling `next`.
void SelfTestRun::acceptVersionLink(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                               std::function<void()> next) {
  bool accepted = false;
  // Percent-decoded, the first link carries [2,"a","b"] and the last [1,"a"]: one starts with
  // another number, the other has one string where VersionLink::make takes two. The middle one has
  // a different scheme altogether. A single accepted form is enough to fail.
  for (std::string_view link : {"zorla-version:%5B2%2C%22a%22%2C%22b%22%5D", "https://example.com/page",
                                "zorla-version:%5B1%2C%22a%22%5D"}) {
    if (VersionLinks::versionLinkDocument(link)) {
      accepted = true;
      break;
    }
  }
  if (!check(!accepted, kRefusedLinks)) return;
  // Compares the whole list, so a missing scheme fails and so does an additional one.
  if (!check(app().versionLinks().declaredUrlSchemes() == std::vector<std::string>{std::string(VersionLinks::versionScheme)}, kScheme)) return;
  // The id must stay "accept-link", because kSaveSnapshot looks up the stored snapshots under
  // exactly that document id.
  loadDocument(*window, acceptanceDocument("accept-link", "Linked"),
               resume(*this, window, [folder, next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
                 s.page(*w, kSaveSnapshot, resumeWith<std::optional<json::Value>>(s, w, [folder, next](
                     SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value> id) {
                   // When no snapshot was stored, the script's `records[0]&&records[0].id` yields
                   // undefined rather than a string, and the step stops here instead of building a
                   // link from it.
                   if (!id || !id->is_string()) return s2.smokeFail("snapshot id");
                   std::string link = VersionLink::make("accept-link", std::string(id->get_string()));
                   // An absent error says only that the link was handed over. Whether it had any
                   // effect is settled by the page script below, which waits for the enabled copy
                   // button and then closes the dialog so the next part starts without one.
                   s2.app().services().app.openThroughBus(link, resumeWith<std::optional<std::string>>(
                       s2, w2, [folder, next](SelfTestRun& s3, const WindowPtr& w3, std::optional<std::string> error) {
                         if (error) return s3.smokeFail("Get URL event: " + *error);
                         s3.page(*w3,
                                 "await wait(()=>{const b=find('Copy local version link');return b&&!b.disabled;},"
                                 "'linked preview from the shell');"
                                 "click('Close dialog',document.querySelector('[role=dialog]'));"
                                 "await wait(()=>!document.querySelector('[role=dialog]'),'history closed');return true;",
                                 resumeWith<std::optional<json::Value>>(
                                     s3, w3, [folder, next](SelfTestRun& s4, const WindowPtr& w4, std::optional<json::Value>) {
                                       if (!s4.check(true, kLinkedPreview)) return;
                                       linkToClosedProject(s4, w4, folder, next);
                                     }));
                       }));
                 }));
               }));
}

void SelfTestRun::acceptBrowser(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                           std::function<void()> next) {
  auto file = folder / "Browse.ixa";
  std::string current = acceptanceDocument("accept-browse", "Current");
  // Both documents share the id "accept-browse" and differ in title, so "Earlier" or "Current"
  // tells which bytes are being looked at.
  if (auto written = AtomicFile::write(acceptanceDocument("accept-browse", "Earlier"), file); !written) {
    return smokeFail(written.error().localizedDescription());
  }
  // Must stand between the two writes. Kept after the second one, the version would hold the
  // "Current" document and the title check further down would fail.
  if (auto kept = app().services().versions.addVersion(file); !kept) return smokeFail(kept.error().localizedDescription());
  if (auto written = AtomicFile::write(current, file); !written) {
    return smokeFail(written.error().localizedDescription());
  }
  loadDocument(*window, current, resume(*this, window, [file, next = std::move(next)](SelfTestRun& s, const WindowPtr& w) {
    // loadDocument is given text and no path, so the file and the document id are put into the
    // session by hand. This has to come before systemVersions, which is asked about a bound file.
    storeSession(*w, [&](WindowSession& session) { session.file = file; });
    storeSession(*w, [](WindowSession& session) { session.documentId = "accept-browse"; });
    auto versions = w->versions().systemVersions();
    if (!s.check(!versions.empty(), kStoreHolds)) return;
    auto fileMenu = s.integrationMenu("File");
    if (!fileMenu) return;
    auto revert = s.menuItem(*fileMenu, "Revert To");
    if (!revert) return;
    if (revert->submenu) {
      // Fills the submenu with its version items first; the search below would otherwise look
      // through a menu without them.
      s.app().revertMenu().versionItems(*revert->submenu);
      bool browseAll = false;
      for (const auto& item : revert->submenu->items()) {
        // Not every item need have a command id, so its presence is tested before it is compared.
        browseAll = browseAll || (item->commandId() && *item->commandId() == "native-browse-versions");
      }
      if (!s.check(browseAll, kBrowseAll)) return;
    }
    auto browser = std::make_shared<VersionBrowser>(w->versions(), versions);
    // Nothing has been selected by this code, so this tests the state the browser starts in: a row
    // for each version, a one-page preview already there, and Restore available.
    bool lists = browser->rows() == versions.size() && browser->previewPageCount() == 1 && browser->restoreEnabled();
    if (!s.check(lists, kBrowserLists)) return;
    // The window shows "Current" at this point, so a title taken from the window instead of the
    // version's bytes would fail here.
    if (!s.check(browser->detail().starts_with("Earlier"), kBrowserTitle)) return;
    restoreAndUndo(s, w, file, browser, next);
  }));
}

}  // namespace zorla
