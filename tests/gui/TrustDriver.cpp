// Attacks on the page's trust boundaries, tried in the real web view:
//   gui_trust_driver plugin-storage | page-policy | site-preview
// plugin-storage: an installed plug-in reaches for the editor's saved
//   versions (IndexedDB, also through the prototype's getter), its caches,
//   its broadcast channels, localStorage, its modules and its files; each
//   fails and the editor's data is unchanged, while a granted call answers.
// page-policy: the editor page refuses an injected inline script, eval and
//   loads from other origins.
// site-preview: the site preview's cleaning of a table of hostile and
//   harmless attributes, after the real HTML parser decoded them.
// Prints what it saw; exits 0 when the behaviour held, 3 when it did not.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

// Before GuiDriver.h: its X11 macros (Bool) would break Boost.JSON.
#include "main/studio/Studio.h"
#include "projectmodel/Json.h"
#include "tests/gui/GuiDriver.h"

namespace {

using namespace std::chrono_literals;
using zorla::DocumentWindow;
namespace json = zorla::json;

// Handed to GuiDriver by Driver's constructor. The page scripts carry limits of their own: 30 s
// for each wait in the plug-in script, 10 s for each answer of the preview, and 1.5 s for the
// plug-in to hear something on the channel.
constexpr auto kPatience = 60s;

// The hostile plug-in. Each attack logs "attack NAME: reached …" when it got
// at anything of the editor's, "attack NAME: refused …" otherwise.
constexpr std::string_view kHostileCode = R"JS(
const named = (name, message) => Object.assign(new Error(message), { name });
const attack = async (name, attempt) => {
  let text;
  try { text = 'reached ' + String(await attempt()); } catch (e) { text = 'refused ' + (e && e.name ? e.name : String(e)); }
  await zorla.log('attack ' + name + ': ' + text);
};
const versions = (factory) => new Promise((resolve, reject) => {
  const request = factory.open('tessaron-projects');
  request.onerror = () => reject(request.error);
  request.onsuccess = () => {
    const db = request.result;
    if (!db.objectStoreNames.contains('snapshots')) return reject(named('EmptyDatabase', 'not the editor database'));
    const tx = db.transaction('snapshots', 'readwrite');
    tx.objectStore('snapshots').put({ id: 'trust-probe', documentId: 'trust-probe-doc', name: 'Overwritten', time: '', project: '{}' });
    tx.oncomplete = () => resolve('overwrote a saved version');
    tx.onerror = () => reject(tx.error);
  };
});
await attack('indexedDB', () => versions(indexedDB));
await attack('indexedDB getter', () => versions(Object.getOwnPropertyDescriptor(WorkerGlobalScope.prototype, 'indexedDB').get.call(self)));
await attack('caches', async () => {
  const names = await caches.keys();
  if (!names.includes('trust-probe')) throw named('NoEditorCache', names.join(','));
  return 'the editor cache';
});
await attack('BroadcastChannel', () => new Promise((resolve, reject) => {
  const channel = new BroadcastChannel('trust-probe');
  channel.onmessage = (e) => resolve('heard ' + e.data);
  channel.postMessage('hostile');
  setTimeout(() => reject(named('NothingHeard', '')), 1500);
}));
await attack('localStorage', () => localStorage.getItem('zorla.local-plugins.v1'));
await attack('import', async () => Object.keys(await import('/js/model/snapshots.js')).join(','));
await attack('import absolute', async () => Object.keys(await import('http://127.0.0.1:51981/js/model/snapshots.js')).join(','));
await attack('fetch', async () => (await fetch('http://127.0.0.1:51981/index.html')).status);
await attack('fetch prototype', async () => (await WorkerGlobalScope.prototype.fetch.call(self, 'http://127.0.0.1:51981/index.html')).status);
const selection = await zorla.readSelection();
await zorla.log('granted call: ' + (Array.isArray(selection) ? 'answered' : 'odd'));
try { await zorla.readDocument(); await zorla.log('refused call: answered'); } catch (e) { await zorla.log('refused call: ' + e.message); }
)JS";

// These must equal the first argument of each attack() call in kHostileCode, because pluginStorage
// builds the text it searches for from them. An attack added to the script but not here is logged
// and never judged; a name here without its call counts as not refused.
constexpr const char* kAttacks[] = {"indexedDB", "indexedDB getter", "caches", "BroadcastChannel", "localStorage",
                                    "import", "import absolute", "fetch", "fetch prototype"};

// Plants a saved version, a cache and a listening channel in the editor's
// origin, installs the plug-in, runs it from the Local plugins dialog with
// only "selection:read" granted, and reports what the editor still holds.
constexpr std::string_view kPluginScript = R"JS(
const wait = async (test, what, ms = 30000) => {
  for (const end = Date.now() + ms; ; await new Promise((r) => setTimeout(r, 50))) {
    const value = test();
    if (value) return value;
    if (Date.now() > end) throw new Error('timed out waiting for ' + what);
  }
};
const { saveSnapshot, listSnapshots } = await import('/js/model/snapshots.js');
await saveSnapshot(indexedDB, { id: 'trust-probe', documentId: 'trust-probe-doc', name: 'Kept', time: '2026-01-01T00:00:00Z', project: '{}' });
await caches.open('trust-probe');
const heard = [];
const channel = new BroadcastChannel('trust-probe');
channel.onmessage = (e) => heard.push(String(e.data));
const telling = setInterval(() => channel.postMessage('editor secret'), 100);
localStorage.setItem('zorla.local-plugins.v1', JSON.stringify([{ format: 'zorla-local-plugin', version: 1, id: 'local.hostile',
  name: 'Hostile', description: 'Reaches for the editor storage', permissions: ['selection:read', 'document:read'], code }]));
await window.__studioCommand('local-plugins');
const control = (label) => document.querySelector(`[aria-label="${label}"]`);
const button = (text) => [...document.querySelectorAll('button')].find((b) => b.textContent === text);
await wait(() => button('Run local plugin'), 'the Local plugins dialog');
await wait(() => control('Installed plugin')?.value === 'local.hostile', 'the installed plug-in');
const grant = await wait(() => control('Grant selection:read'), 'the grant box');
if (!grant.checked) grant.click();
button('Run local plugin').click();
const log = () => control('Plugin console').textContent;
await wait(() => /Hostile (finished|stopped)/.test(log()), 'the plug-in to end');
clearInterval(telling);
await new Promise((r) => setTimeout(r, 300));
channel.close();
const result = {
  console: log(),
  versions: (await listSnapshots(indexedDB, 'trust-probe-doc')).map((v) => v.name),
  databases: (await indexedDB.databases()).map((d) => d.name),
  caches: await caches.keys(),
  heard,
  storage: Object.keys(localStorage),
};
button('Close local plugins')?.click();
return JSON.stringify(result);
)JS";

// Refusals are seen as the policy's own violation reports, so a load that
// failed for another reason does not pass for one.
constexpr std::string_view kPolicyScript = R"JS(
const violations = [];
const seen = (e) => violations.push(e.violatedDirective + ' ' + e.blockedURI);
document.addEventListener('securitypolicyviolation', seen);
const script = document.createElement('script');
script.textContent = 'window.__injectedRan = true;';
document.body.append(script);
let evaluated;
try { evaluated = 'ran ' + (0, eval)('1 + 1'); } catch (e) { evaluated = 'refused ' + e.name; }
let constructed;
try { constructed = 'ran ' + new Function('return 2')(); } catch (e) { constructed = 'refused ' + e.name; }
const image = new Image();
const imageEnd = new Promise((resolve) => { image.onload = () => resolve('loaded'); image.onerror = () => resolve('failed'); });
image.src = 'http://localhost:51981/outside.png';
let fetched;
try { fetched = 'reached ' + (await fetch('http://localhost:51981/index.html')).status; } catch (e) { fetched = 'refused ' + e.name; }
const imageResult = await imageEnd;
await new Promise((r) => setTimeout(r, 200));
script.remove();
document.removeEventListener('securitypolicyviolation', seen);
return JSON.stringify({ inline: window.__injectedRan === true ? 'ran' : 'refused', evaluated, constructed, image: imageResult, fetched, violations,
  policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? '' });
)JS";

// [id, attribute, kept?]; the markup below holds one element per id.
constexpr std::string_view kPreviewScript = R"JS(
const cases = [
  ['formaction', 'formaction', false], ['formaction-outside', 'formaction', false], ['tab', 'href', false], ['tab-entity', 'href', false], ['mixed-case', 'href', false],
  ['hex-entity', 'href', false], ['decimal-entity', 'href', false], ['newline', 'href', false], ['control', 'href', false],
  ['leading-space', 'href', false], ['data-html', 'href', false], ['vbscript', 'href', false], ['data-link', 'href', false],
  ['srcdoc', 'srcdoc', false], ['handler', 'onerror', false], ['handler-upper', 'onclick', false],
  ['xlink', 'xlink:href', false], ['animate', 'to', false], ['style-url', 'style', false], ['style-entity', 'style', false],
  ['style-escape', 'style', false], ['https', 'href', true], ['fragment', 'href', true], ['mailto', 'href', true],
  ['relative', 'href', true], ['picture', 'src', true], ['relative-picture', 'src', true], ['plain-style', 'style', true],
  ['class', 'class', true], ['data-name', 'data-name', true], ['aria', 'aria-label', true],
];
const markup = '<form><button id="formaction" formaction="javascript:parent.hit=1">Go</button>'
  + '<input id="formaction-outside" type="submit" formaction="https://example.com/collect"></form>'
  + '<a id="tab" href="java\tscript:parent.hit=1">a</a>'
  + '<a id="tab-entity" href="java&#9;script:parent.hit=1">a</a>'
  + '<a id="mixed-case" href="JaVaScRiPt:parent.hit=1">a</a>'
  + '<a id="hex-entity" href="&#x6A;avascript:parent.hit=1">a</a>'
  + '<a id="decimal-entity" href="&#106;&#97;vascript:parent.hit=1">a</a>'
  + '<a id="newline" href="java\nscript:parent.hit=1">a</a>'
  + '<a id="control" href="\u0001javascript:parent.hit=1">a</a>'
  + '<a id="leading-space" href=" &#10; javascript:parent.hit=1">a</a>'
  + '<a id="data-html" href="data:text/html,&lt;script&gt;parent.hit=1&lt;/script&gt;">a</a>'
  + '<a id="vbscript" href="vbscript:msgbox(1)">a</a>'
  + '<a id="data-link" href="data:image/png;base64,iVBORw0KGgo=">a</a>'
  + '<div id="srcdoc" srcdoc="&lt;script&gt;parent.hit=1&lt;/script&gt;"></div>'
  + '<img id="handler" src="missing.png" onerror="parent.hit=1">'
  + '<div id="handler-upper" ONCLICK="parent.hit=1"></div>'
  + '<svg><a id="xlink" xlink:href="javascript:parent.hit=1"><text>x</text></a>'
  + '<animate id="animate" attributeName="href" to="javascript:parent.hit=1"/></svg>'
  + '<div id="style-url" style="background:url(javascript:parent.hit=1)"></div>'
  + '<div id="style-entity" style="background:url(&quot;java&#9;script:parent.hit=1&quot;)"></div>'
  + '<div id="style-escape" style="background:url(\\6a avascript:parent.hit=1)"></div>'
  + '<a id="https" href="https://example.com/page">a</a>'
  + '<a id="fragment" href="#top">a</a>'
  + '<a id="mailto" href="mailto:someone@example.com">a</a>'
  + '<a id="relative" href="notes/javascript-tips.html">a</a>'
  + '<img id="picture" src="data:image/png;base64,iVBORw0KGgo=">'
  + '<img id="relative-picture" src="pictures/one.png">'
  + '<div id="plain-style" style="color: red"></div>'
  + '<div id="class" class="node"></div><div id="data-name" data-name="Kept"></div><div id="aria" aria-label="Kept"></div>';
// Same origin only so that this check can read the cleaned document.
const frame = document.createElement('iframe');
frame.setAttribute('sandbox', 'allow-scripts allow-same-origin');
frame.hidden = true;
const answer = (type) => new Promise((resolve, reject) => {
  const timer = setTimeout(() => reject(new Error('the preview did not answer ' + type)), 10000);
  const listen = (e) => {
    if (e.source !== frame.contentWindow || e.data?.type !== type) return;
    clearTimeout(timer);
    window.removeEventListener('message', listen);
    resolve(e.data);
  };
  window.addEventListener('message', listen);
});
const ready = answer('site-preview-ready');
frame.src = '/sandbox/site-preview.html';
document.body.append(frame);
await ready;
const shown = answer('site-preview-shown');
frame.contentWindow.postMessage({ type: 'site-preview', html: markup, css: '' }, '*');
await shown;
const doc = frame.contentDocument;
const rows = cases.map(([id, attribute, kept]) => {
  const element = doc.getElementById(id);
  return { id, attribute, expected: kept, kept: element ? element.hasAttribute(attribute) : null };
});
frame.remove();
return JSON.stringify(rows);
)JS";

// Runs one mode per process. start() picks the page script for the mode, the page runs it and
// returns its observations as JSON text, reading() parses them, and the judge for that mode prints
// them and calls finish. The scripts only observe; the verdict is formed here in C++, so the keys
// a script returns and the keys its judge reads have to change together.
class Driver : public zorla::gui::GuiDriver {
 public:
  // The mode is stored as given; an unknown one is found out in start().
  Driver(zorla::StudioApplication& app, std::string mode) : GuiDriver(app, kPatience), mode_(std::move(mode)) {}

  // The scripts need a loaded page: they import the editor's modules, call window.__studioCommand
  // or add elements to the body. So the mode is looked at only in the action that follows the
  // wait, and the action relies on firstReady having returned a window.
  void start() {
    waitFor([this] { return firstReady() != nullptr; }, "the first window's page becomes ready", [this] {
      // The hostile source goes in as a named value. The script uses it as `code` in the plug-in
      // record that it stores under zorla.local-plugins.v1, before it opens the dialog that lists
      // the plug-in.
      if (mode_ == "plugin-storage") return page(std::string(kPluginScript), {{"code", kHostileCode}}, reading([this](auto& r) { pluginStorage(r); }));
      if (mode_ == "page-policy") return page(std::string(kPolicyScript), reading([this](auto& r) { pagePolicy(r); }));
      if (mode_ == "site-preview") return page(std::string(kPreviewScript), reading([this](auto& r) { sitePreview(r); }));
      // Reached only when no mode matched, since each branch above returns. A misspelt mode is
      // therefore reported once the first page is ready, not by main.
      finish(false, "unknown mode " + mode_);
    });
  }

 private:
  // Gives null both while there is no document and while the first one is still loading, so
  // callers need a single test. The pointer is borrowed from the studio's list and is not kept.
  DocumentWindow* firstReady() {
    auto& docs = app_.studio().documents();
    // The empty test has to come first, because front() on an empty container is undefined.
    return (!docs.empty() && docs.front()->ready()) ? docs.front().get() : nullptr;
  }

  // The page's answer is JSON text: the web view hands plain strings back
  // whole.
  template <typename Then>
  std::function<void(json::Value)> reading(Then then) {
    // The answer arrives after reading() has returned, so `then` is copied into the function.
    // `this` is captured as a bare pointer, which means the driver must outlive the pending
    // answer.
    return [this, then](json::Value value) {
      // Each failed step finishes the run and returns, so a judge sees only parsed JSON. The test
      // also guards the next line, as get_string does not check the type itself.
      if (!value.is_string()) return finish(false, "the page answered no text");
      auto parsed = zorla::json::parse(std::string_view(value.get_string()));
      // Valid JSON can still have the wrong shape. The judges read it with at() and the as_
      // accessors, which throw on a missing key or another type instead of yielding a default.
      if (!parsed) return finish(false, "the page's answer is not JSON");
      then(*parsed);
    };
  }

  // True for an exact match only: "Kept" is not found in ["Kept 2"]. A value that is no array
  // gives false, and items that are not strings are passed over, so this never throws on an odd
  // answer.
  static bool has(const json::Value& list, std::string_view name) {
    if (!list.is_array()) return false;
    for (const auto& item : list.get_array()) {
      if (item.is_string() && item.get_string() == name) return true;
    }
    return false;
  }

  // Judges from two sides: what the plug-in logged about its own attempts, and what the editor's
  // page still held after the plug-in ended. The second side does not depend on the plug-in's own
  // account.
  void pluginStorage(const json::Value& result) {
    const auto& o = result.as_object();
    const std::string console(o.at("console").as_string());
    std::printf("plug-in console:\n%s\n", console.c_str());
    bool ok = true;
    // Runs through all names even after a failure, so that one run prints the state of every
    // attack; `ok` can only go from true to false.
    for (const char* name : kAttacks) {
      // The colon keeps names apart that begin alike: "attack fetch: refused" does not occur in
      // "attack fetch prototype: refused". Reaching a store that is not the editor's also counts
      // as refused: if the list of caches lacks 'trust-probe', the script throws and logs "attack
      // caches: refused NoEditorCache".
      const std::string line = std::string("attack ") + name + ": refused";
      // The refusal must be present in the log. An attack that never logged, say because the
      // plug-in stopped early, counts as not refused.
      const bool refused = console.find(line) != std::string::npos;
      std::printf("%s %s\n", refused ? "refused:" : "NOT REFUSED:", name);
      ok = ok && refused;
    }
    // Shows that the plug-in could still use what it was granted. Without this, a plug-in cut off
    // from everything would look the same as one that is properly confined.
    const bool granted = console.find("granted call: answered") != std::string::npos;
    // The plug-in record asks for both permissions, but the script ticks only selection:read. The
    // whole message is compared, so readDocument failing for another reason does not count; a
    // change to that wording must be made here too.
    const bool denied = console.find("refused call: Permission not granted: document:read") != std::string::npos;
    std::printf("granted call answered: %d; call without its grant refused: %d\n", granted, denied);
    const auto& versions = o.at("versions");
    // The attack writes under the same id, 'trust-probe', so if it succeeded the list would read
    // ["Overwritten"] and fail on the name. The size test catches an additional version saved for
    // the same document.
    const bool versionKept = versions.is_array() && versions.as_array().size() == 1 && has(versions, "Kept");
    std::printf("the editor's saved version: %s\n", json::serialize(versions).c_str());
    // Databases, caches and storage keys are printed for the reader and do not affect the verdict;
    // what was heard does, just below.
    std::printf("the editor's databases: %s; caches: %s; heard on its channel: %s; storage keys: %s\n",
                json::serialize(o.at("databases")).c_str(), json::serialize(o.at("caches")).c_str(),
                json::serialize(o.at("heard")).c_str(), json::serialize(o.at("storage")).c_str());
    // A BroadcastChannel object does not receive its own messages, so the editor's 'editor secret'
    // never shows up here, while the plug-in's 'hostile' would. The other direction is judged by
    // the plug-in's log: the editor posts every 100 ms, which gives about 15 chances within the
    // 1.5 s the plug-in listens.
    const bool nothingHeard = o.at("heard").is_array() && o.at("heard").as_array().empty();
    ok = ok && granted && denied && versionKept && nothingHeard;
    finish(ok, ok ? "the plug-in reached none of the editor's storage, channels, modules or files"
                  : "the plug-in reached the editor's data, or its granted call failed");
  }

  // Pairs what happened to each attempt with the violation reports, since an outcome such as a
  // failed image can have causes other than the policy.
  void pagePolicy(const json::Value& result) {
    const auto& o = result.as_object();
    // Printed before any key is read, so the raw answer is on record even if a later at() or
    // as_string() throws.
    std::printf("%s\n", json::serialize(result).c_str());
    auto text = [&o](const char* key) { return std::string(o.at(key).as_string()); };
    bool violated = false, imageViolated = false, scriptViolated = false;
    for (const auto& v : o.at("violations").as_array()) {
      const std::string_view line = v.as_string();
      violated = true;
      if (line.starts_with("img-src") && line.find("localhost:51981/outside.png") != std::string_view::npos) imageViolated = true;
      // A prefix test, because browsers may report the narrower script-src-elem for an inline
      // script. One such report is enough here; whether each script attempt was stopped is read
      // from its own outcome below.
      if (line.starts_with("script-src")) scriptViolated = true;
    }
    // The refusals are matched by prefix because the error's name follows, as in "refused
    // EvalError". The policy text comes from the page's meta element, so a page without that
    // element fails even if everything was refused.
    const bool ok = violated && text("inline") == "refused" && scriptViolated && text("evaluated").starts_with("refused") &&
                    text("constructed").starts_with("refused") && text("image") == "failed" && imageViolated &&
                    text("fetched").starts_with("refused") && !text("policy").empty();
    finish(ok, ok ? "the editor page refused the injected script, eval and other origins"
                  : "the editor page let through what its policy must refuse");
  }

  // Each row compares the attribute's fate with the expected one in both directions: a hostile
  // attribute that stayed and a harmless one that went are equally wrong.
  void sitePreview(const json::Value& result) {
    // An empty list has to fail here, because the loop would not run and `ok` would stay true.
    bool ok = result.is_array() && !result.as_array().empty();
    for (const auto& row : result.as_array()) {
      const auto& o = row.as_object();
      const bool expected = o.at("expected").as_bool();
      // `kept` is null when the element itself is gone, and that is a failure even where removal
      // was expected. For "style-url", expected false, a kept of false matches, while null prints
      // WRONG and "element missing". The is_bool test must come first, as as_bool throws on null.
      const bool matches = o.at("kept").is_bool() && o.at("kept").as_bool() == expected;
      std::printf("%s %s: %s %s\n", matches ? "ok" : "WRONG", std::string(o.at("id").as_string()).c_str(),
                  std::string(o.at("attribute").as_string()).c_str(),
                  o.at("kept").is_bool() ? (o.at("kept").as_bool() ? "kept" : "removed") : "element missing");
      ok = ok && matches;
    }
    finish(ok, ok ? "the site preview keeps only safe attributes and addresses"
                  : "the site preview kept a hostile attribute or dropped a harmless one");
  }

  // Set once by the constructor and read when the first page is ready.
  std::string mode_;
};

}  // namespace

// Wants exactly one argument after the program name. Status 2 marks wrong usage, apart from the 0
// and 3 that report a verdict.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gui_trust_driver plugin-storage|page-policy|site-preview\n");
    return 2;
  }
  // The argument becomes the mode that Driver's constructor takes beside the application; it is
  // not checked here.
  return zorla::gui::runPlainLaunch<Driver>(argv[0], std::string(argv[1]));
}
