// The package group: four exports that must work on their own, each saved
// through the native save flow into the run's folder. This file holds the
// entry and the prototype player, which runs in the run's window; the steps
// that open a window of their own are in AcceptancePackageWindows.cpp.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFlow.h"
#include "main/selftest/acceptance/PackageChecks.h"
#include "main/selftest/SelfTestRun.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

// The script that clicks save and the step that collects the file share no value, so this name is
// the link between them: it goes to saved() with the run's folder.
constexpr std::string_view kPrototypeFile = "Player-prototype.zip";
constexpr std::string_view kPlays = "exported prototype plays its frame offline in a bridge-free WebKit view";
constexpr double kSaveSeconds = 30;

// The save button can be in the dialog while still disabled, so the second wait asks for it to be
// both found and enabled before the click. The script returns right after clicking and so says
// nothing about whether the file has been written.
constexpr std::string_view kSharePrototype =
    "await window.__studioCommand('share-prototype');"
    "await wait(()=>document.querySelector('.prototype-share'),'prototype dialog');"
    "await wait(()=>{const e=find('Save prototype ZIP');return e&&!e.disabled;},'prototype ready');"
    "click('Save prototype ZIP');return true;";

// Run in the viewer, where only the exported page is.
constexpr std::string_view kPlayerReport =
    "await new Promise(z=>setTimeout(z,500));"
    "return {text:document.body?document.body.innerText:'',nodes:document.querySelectorAll('svg *').length,"
    "external:performance.getEntriesByType('resource').filter(e=>/^https?:/.test(e.name)).length};";

// Waits until the dialog has left the page, so that the next export does not start with it still
// open.
constexpr std::string_view kClosePrototype =
    "click('Close prototype export');"
    "await wait(()=>!document.querySelector('.prototype-share'),'prototype dialog closes');return true;";

// Gives nullopt for a missing reply, a reply that is not an object, an absent key or a value not
// held as a signed integer, so a caller can tell "no number" from a real 0.
std::optional<std::int64_t> integer(const std::optional<json::Value>& reply, std::string_view key) {
  if (!reply || !reply->is_object()) return std::nullopt;
  const auto* value = reply->get_object().if_contains(key);
  if (!value || !value->is_int64()) return std::nullopt;
  return value->get_int64();
}

}  // namespace

// The save directory is set before the list runs because the exports save into it. The step lambda
// may hold window and folder by reference since it is called only here, while the list is being
// built.
void SelfTestRun::acceptProjectZips(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                               std::function<void()> done) {
  hooks_.smokeSaveDirectory = folder;
  auto step = [this, &window, &folder](auto body) { return smokeflow::windowStep(*this, window, folder, body); };
  runSteps({step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptPrototypeZip(w, f, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptSiteZip(w, f, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptPowerPoint(w, f, next); }),
            step([](SelfTestRun& s, const WindowPtr& w, const auto& f, auto next) { s.acceptBrand(w, f, next); })},
           std::move(done));
}

// The callbacks are defined last step first, because each captures the one that follows it. They
// run in the order saved, listed, played, then done, and capture by value because they can outlive
// this call.
void SelfTestRun::acceptPrototypeZip(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                                std::function<void()> done) {
  auto played = [done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
    auto nodes = integer(reply, "nodes");
    auto external = integer(reply, "external");
    // The presence tests come before the dereferences. Nodes 12 with external 0 passes; external 1
    // fails, and so does a reply lacking either number, since an absent count proves nothing.
    if (!s.check(nodes && *nodes > 0 && external && *external == 0, kPlays)) return;
    // The report came from the viewer, but the export dialog is still open in the studio window,
    // so the closing script runs there before done.
    s.page(*w, std::string(kClosePrototype), resumeWith<std::optional<json::Value>>(
        s, w, [done](SelfTestRun&, const WindowPtr&, std::optional<json::Value>) { done(); }));
  };
  auto listed = [played](SelfTestRun& s, const WindowPtr& w, std::filesystem::path file, std::vector<std::string> entries) {
    auto page = PackageChecks::firstEndingWith(entries, ".html");
    if (!page) return s.smokeFail("prototype ZIP has no HTML: " + PackageChecks::entryList(entries));
    if (!s.check(true, "prototype player ZIP saved natively and passes unzip integrity (" +
                           std::to_string(entries.size()) + " entries)")) {
      return;
    }
    // The entry name is relative to the unpacked root: index.html under /tmp/x opens
    // /tmp/x/index.html.
    s.unzipped(file, resumeWith<std::filesystem::path>(s, w, [page = *page, played](SelfTestRun& s2, const WindowPtr& w2,
                                                                                   std::filesystem::path root) {
      s2.openExported(root / page, root, std::string(kPlayerReport),
                      resumeWith<std::optional<json::Value>>(s2, w2, played));
    }));
  };
  // zipEntries hands back the entries alone, so the file path is captured here for listed, which
  // needs it again to unpack the archive.
  auto saved = [listed](SelfTestRun& s, const WindowPtr& w, std::filesystem::path file, std::string) {
    s.zipEntries(file, resumeWith<std::vector<std::string>>(
        s, w, [file, listed](SelfTestRun& s2, const WindowPtr& w2, std::vector<std::string> entries) {
          listed(s2, w2, file, std::move(entries));
        }));
  };
  loadDocument(*window, acceptanceDocument("accept-prototype", "Player"),
               resume(*this, window, [folder, saved](SelfTestRun& s, const WindowPtr& w) {
                 s.page(*w, std::string(kSharePrototype), resumeWith<std::optional<json::Value>>(
                     s, w, [folder, saved](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
                       // The page reply is ignored because it only shows that the click happened;
                       // the file itself is awaited here, with kSaveSeconds passed along.
                       s2.saved(folder, std::string(kPrototypeFile), kSaveSeconds,
                                resumeWith<std::filesystem::path, std::string>(s2, w2, saved));
                     }));
               }));
}

}  // namespace zorla
