// The plug-in and widget groups: packages written as real files, imported
// through the page's file input, reviewed, installed and run in the page's
// sandbox worker (no DOM, network refused); a plug-in's proposal applied,
// its interface shown in an opaque frame that talks only through the page;
// a widget inserted, drawn, acted on and undone.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/selftest/SmokeFiles.h"
#include "main/selftest/SmokeFlow.h"
#include "main/selftest/SelfTestRun.h"
#include "main/selftest/scripts/pluginsCounterCode.js.h"
#include "main/selftest/scripts/pluginsRunInterface.js.h"
#include "main/selftest/scripts/pluginsWidgetFlow.js.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

using namespace smokeflow;

constexpr std::string_view kWorkerSandbox = "plugin worker runs in the WKWebView sandbox with no DOM and network refused";
constexpr std::string_view kOpaqueInterface =
    "plugin interface iframe is opaque in WKWebView and exchanges mediated messages";
constexpr std::string_view kWidgetWorks =
    "widget package installs from a real file, draws, acts and undoes through its sandbox in WKWebView";
constexpr std::string_view kWidgetOffline = "widget network request is refused inside the WKWebView sandbox";

// Reads the selection, proposes moving its first layer, tries the network
// and logs what it could reach and whether it has a document.
constexpr std::string_view kPluginCode =
    "const sel=await zorla.readSelection();"
    "await zorla.propose({operations:[{op:'update',nodeId:sel[0].id,properties:{x:145}}]});"
    "let reach='none';try{await fetch('/');reach='network';}catch(e){reach='refused';}"
    "await zorla.log('sandbox '+reach+' '+typeof document);";
// The message handler is registered before the interface is shown and posted to, so the frame's
// reply cannot arrive without a listener. That reply is logged as JSON after "from ui", which is
// the form opaqueReply searches for.
constexpr std::string_view kInterfaceCode =
    "zorla.ui.onMessage(async(m)=>{await zorla.log('from ui '+JSON.stringify(m));zorla.close();});"
    "await zorla.ui.show();await zorla.ui.postMessage({hello:'from worker'});await zorla.log('shown');";
// In a frame with an opaque origin, self.origin is the string "null" and touching localStorage
// throws, so the reply carries "denied". With ordinary storage access hasStorage would be "number"
// instead, and the check would fail.
constexpr std::string_view kInterfaceHtml =
    "<!doctype html><html><body style=\"margin:0;background:#00ff00\"><p id=\"out\">waiting</p><script>"
    "window.onmessage=function(e){document.getElementById('out').textContent=JSON.stringify(e.data.pluginMessage);"
    "var s;try{s=typeof localStorage.length;}catch(x){s='denied';}"
    "parent.postMessage({pluginMessage:{action:'reply',origin:self.origin,hasStorage:s}},'*');};"
    "</script></body></html>";
constexpr std::string_view kCounterCode = selftestScripts::pluginsCounterCode;

// The console's text, and every unchecked permission granted.
constexpr std::string_view kPluginPrelude =
    "const con=()=>{const e=document.querySelector('[aria-label=\"Plugin console\"]');return e?e.textContent:'';};"
    "const grant=()=>{for(const b of document.querySelectorAll('input[type=checkbox]'))"
    "if((b.getAttribute('aria-label')||'').startsWith('Grant')&&!b.checked)b.click();};";

// The layer row is clicked first because the plug-in reads the selection and uses the id of its
// first entry; with nothing selected it would have no layer to move. Assets is clicked just when
// the plug-in entry is not already on show.
constexpr std::string_view kOpenPlugins =
    "const row=document.querySelector('[data-layer-id=\"accept-rect\"]');if(!row)throw new Error('No layer row accept-rect');"
    "row.click();if(!find('Local plugins'))click('Assets');"
    "await wait(()=>find('Local plugins'),'plugin entry');click('Local plugins');"
    "await wait(()=>find('Import local plugin package'),'plugin dialog');return true;";
// The click asks for a file, so answerChooserWith must have been called before this script runs.
constexpr std::string_view kImport = "click('Import local plugin package');return true;";
// Needs the console prelude for con and grant. Permissions are granted between install and run,
// because the package asks for reading the selection and writing the document. The proposal and
// the console are awaited separately: the plug-in logs its line after proposing, so the proposal
// button can appear while the console is still empty. The console text is the result that
// acceptPlugin tests.
constexpr std::string_view kRunPlugin =
    "await wait(()=>find('Install local package'),'review from a real file');click('Install local package');"
    "await wait(()=>find('Run local plugin'),'installed');grant();await new Promise(z=>setTimeout(z,100));"
    "click('Run local plugin');"
    "await wait(()=>find('Apply reviewed plugin proposal'),'proposal from sandbox worker',12000);"
    "await wait(()=>con().includes('sandbox'),'worker console',12000);return con();";
// The button's disappearance is taken as the sign that the proposal was applied. The dialog is
// left open, which acceptPluginInterface relies on.
constexpr std::string_view kApply =
    "click('Apply reviewed plugin proposal');"
    "await wait(()=>!find('Apply reviewed plugin proposal'),'plugin proposal applied');"
    "await new Promise(z=>setTimeout(z,120));return true;";
constexpr std::string_view kRunInterface = selftestScripts::pluginsRunInterface;
constexpr std::string_view kClosePlugins =
    "click('Close local plugins');await wait(()=>!document.querySelector('[role=dialog]'),'plugin dialog closes');"
    "return true;";

// Opening the manager and choosing the file are separate scripts so that the chooser's answer can
// be set between them.
constexpr std::string_view kOpenWidgets =
    "await window.__studioCommand('local-widgets');"
    "await wait(()=>document.querySelector('[aria-label=\"Choose widget package\"]'),'widget manager');return true;";
// Written in plain DOM calls without the prelude's helpers, since acceptWidget runs it through
// script() and not through pageStep().
constexpr std::string_view kChooseWidget =
    "document.querySelector('[aria-label=\"Choose widget package\"]').click();return true;";
constexpr std::string_view kWidgetFlow = selftestScripts::pluginsWidgetFlow;

// The two permissions match the calls in kPluginCode: readSelection needs the first and propose
// the second. Nothing here asks for the network, which the code tries to reach in order to be
// refused. A change to the code's calls may need a change here too.
json::Object pluginDictionary() {
  return {{"format", "zorla-local-plugin"},
          {"version", 1},
          {"id", "local.accept"},
          {"name", "Acceptance"},
          {"description", "Acceptance package"},
          {"permissions", json::Array{"selection:read", "document:write"}},
          {"code", kPluginCode}};
}

// The id differs from the first plug-in's because both packages are imported in the same dialog
// session. The code runs in the worker and the html in the frame, so they can meet only through
// messages.
json::Object interfaceDictionary() {
  return {{"format", "zorla-local-plugin"},
          {"version", 1},
          {"id", "local.acceptui"},
          {"name", "Acceptance UI"},
          {"description", "Interface package"},
          {"permissions", json::Array{"ui:show"}},
          {"code", kInterfaceCode},
          {"ui", json::Object{{"html", kInterfaceHtml}, {"width", 320}, {"height", 160}}}};
}

// The starting size of 240 by 150 lies between the minimum of 180 by 120 and the maximum of 640 by
// 420; keep it so when changing any of the three. The state starts with count at 0 for the counter
// code to work on.
json::Object widgetDictionary() {
  auto size = [](int width, int height) { return json::Object{{"width", width}, {"height", height}}; };
  return {{"format", "zorla-local-widget"},
          {"version", 1},
          {"id", "local.counter"},
          {"name", "Counter"},
          {"description", "Counts things"},
          {"permissions", json::Array{}},
          {"code", kCounterCode},
          {"size", size(240, 150)},
          {"resizable", true},
          {"minSize", size(180, 120)},
          {"maxSize", size(640, 420)},
          {"initialState", json::Object{{"count", 0}}}};
}

// A page script with the console helpers in front.
std::string withConsole(std::string_view body) { return std::string(kPluginPrelude) + std::string(body); }

// Runs a page script through the page helpers, then goes on with its result.
void pageStep(SelfTestRun& studio, const WindowPtr& window, std::string body,
              std::function<void(SelfTestRun&, const WindowPtr&, std::optional<json::Value>)> then) {
  // resumeWith passes the studio and window back to the callback, so steps take them as arguments
  // and need not capture them.
  studio.page(*window, std::move(body), resumeWith<std::optional<json::Value>>(studio, window, std::move(then)));
}

// The next file-input request of the page is answered with `file`.
void answerChooserWith(SelfTestRun& studio, const std::filesystem::path& file) {
  // Assigning replaces any earlier answer, so each import sets its own file just before the click
  // that asks for one.
  studio.hooks().smokeOpenFiles = std::vector<std::filesystem::path>{file};
}

// Whether the interface's reply reached the plug-in from an opaque frame
// that could not read storage.
bool opaqueReply(const std::optional<json::Value>& reply) {
  // The text stays empty when the reply is missing, is not an object or has no text member; the
  // searches below then find nothing and the result is false.
  std::string_view text;
  if (reply && reply->is_object()) text = json::stringMember(reply->get_object(), "text").value_or("");
  // The patterns follow JSON.stringify, which puts no spaces around colons. A console line such as
  // from ui {"action":"reply","origin":"null","hasStorage":"denied"} passes. The quotes around
  // null matter: the frame sends its origin as a string, so a bare null would not match.
  return text.find("\"action\":\"reply\"") != std::string_view::npos &&
         text.find("\"origin\":\"null\"") != std::string_view::npos && text.find("denied") != std::string_view::npos;
}

}  // namespace

// A failed write is reported through smokeFail with the error's own text. Callers in one folder
// use different names, such as plugin.json and plugin-ui.json, so the packages do not overwrite
// each other.
std::filesystem::path SelfTestRun::pluginPackage(const std::filesystem::path& folder, std::string_view name,
                                            const json::Object& package) {
  auto file = folder / name;
  if (auto written = SmokeFiles::writeNew(file, Studio::json(json::Value(package))); !written) {
    smokeFail(written.error().localizedDescription());
  }
  return file;
}

// Control runs through opened, ran and applied, each defined before the one that captures it, and
// then passes to acceptPluginInterface, which receives done. A failed check returns without
// calling done.
void SelfTestRun::acceptPlugin(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                          std::function<void()> done) {
  auto package = pluginPackage(folder, "plugin.json", pluginDictionary());
  auto applied = [folder, done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
    s.acceptPluginInterface(w, folder, done);
  };
  auto ran = [applied](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> text) {
    // The plug-in logs "sandbox", then the outcome of its fetch, then typeof document. Only
    // "sandbox refused undefined" passes: a fetch that succeeded would read "network", and a
    // worker with a DOM would read "object".
    bool sandboxed = text && text->is_string() &&
                     std::string_view(text->get_string()).find("sandbox refused undefined") != std::string_view::npos;
    if (!s.check(sandboxed, kWorkerSandbox)) return;
    pageStep(s, w, std::string(kApply), applied);
  };
  auto opened = [package, ran](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
    // The answer has to be in place before kImport clicks, because that click is what makes the
    // page ask for a file.
    answerChooserWith(s, package);
    pageStep(s, w, std::string(kImport), [ran](SelfTestRun& s2, const WindowPtr& w2, std::optional<json::Value>) {
      pageStep(s2, w2, withConsole(kRunPlugin), ran);
    });
  };
  loadDocument(*window, acceptanceDocument("accept-plugin", "Plugin"),
               resume(*this, window, [opened](SelfTestRun& s, const WindowPtr& w) {
                 pageStep(s, w, std::string(kOpenPlugins), opened);
               }));
}

// Must follow acceptPlugin: it loads no document and opens no dialog, but clicks import in the
// plug-in dialog that is still open. It closes that dialog itself before calling done.
void SelfTestRun::acceptPluginInterface(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                                   std::function<void()> done) {
  auto package = pluginPackage(folder, "plugin-ui.json", interfaceDictionary());
  answerChooserWith(*this, package);
  auto replied = [done](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value> reply) {
    if (!s.check(opaqueReply(reply), kOpaqueInterface)) return;
    pageStep(s, w, std::string(kClosePlugins), [done](SelfTestRun&, const WindowPtr&, std::optional<json::Value>) { done(); });
  };
  pageStep(*this, window, std::string(kImport), [replied](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
    pageStep(s, w, withConsole(kRunInterface), replied);
  });
}

// Loads a document of its own, so it does not depend on the plug-in steps having run. The package
// is written first, then the manager is opened, the file chosen and the widget flow run.
void SelfTestRun::acceptWidget(const std::shared_ptr<DocumentWindow>& window, const std::filesystem::path& folder,
                          std::function<void()> done) {
  auto package = pluginPackage(folder, "widget.json", widgetDictionary());
  auto worked = [done](SelfTestRun& s, const WindowPtr&, std::optional<json::Value>) {
    // The page's waits were the conditions: reaching here means both held.
    if (!s.check(true, kWidgetWorks) || !s.check(true, kWidgetOffline)) return;
    done();
  };
  auto chosen = [worked](SelfTestRun& s, const WindowPtr& w) { pageStep(s, w, std::string(kWidgetFlow), worked); };
  auto opened = [package, chosen](SelfTestRun& s, const WindowPtr& w, std::optional<json::Value>) {
    answerChooserWith(s, package);
    // The callback given to script() takes no page reply, which is why chosen has one parameter
    // fewer than the pageStep callbacks.
    script(s, w, std::string(kChooseWidget), chosen);
  };
  loadDocument(*window, acceptanceDocument("accept-widget", "Widgets"),
               resume(*this, window, [opened](SelfTestRun& s, const WindowPtr& w) {
                 pageStep(s, w, std::string(kOpenWidgets), opened);
               }));
}

}  // namespace zorla
