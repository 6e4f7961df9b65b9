#pragma once
// The editor page as the lifecycle, ".fig" import and renderer-restart runs
// see it, played over the fake web ports of a StudioFixture: every load asks
// for its bootstrap, reports its document and declares itself ready; page
// scripts edit, save through the bridge's "save" message, report state and
// list open documents; local recovery copies outlive windows. Faults make it
// misbehave the ways the runs must catch.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "main/bridge/Bootstrap.h"
#include "main/bridge/PageError.h"
#include "main/files/SaveFlow.h"
#include "tests/unit/main/StudioFixture.h"

namespace zorla::testing {

class EditorPageDriver {
 public:
  struct Faults {
    std::string whiteboardName = "Untitled whiteboard";
    // Every new document gets the same id.
    bool reusesIds = false;
    // A confirmed save leaves the document dirty.
    bool saveKeepsDirty = false;
    // No local recovery copy is ever kept.
    bool forgetsRecovery = false;
    // A window that opens a file shows its recovery copy instead.
    bool prefersRecovery = false;
    // A link click never reaches the web view's navigation policy.
    bool ignoresLinks = false;
    // An imported ".fig" starts clean.
    bool figClean = false;
    // A page loaded again starts a new document instead of recovering.
    bool reloadForgetsDocument = false;
    // A page loaded again keeps the old page's globals (no fresh renderer).
    bool keepsGlobals = false;
    // The page never draws its canvas.
    bool noCanvas = false;
    // openDocumentIds answers something that is not a list.
    bool badOpenIds = false;
    // A page importing a ".fig" never declares itself ready.
    bool figNeverReady = false;
  };

  explicit EditorPageDriver(StudioFixture& f) : f_(f) {}

  Faults faults;
  // Every script body the pages were asked to run, in order.
  std::vector<std::string> scripts;
  // Pages played beside this one (ClipboardPage): extraScript answers a
  // script it knows and returns true; extraStep does idle work and returns
  // true when it did any.
  std::function<bool(const std::shared_ptr<DocumentWindow>&, const std::string&, PageCompletion&)> extraScript;
  std::function<bool()> extraStep;

  // Plays the pages and the clock until the process has ended or `limit` of
  // fake time has passed. Idle turns move the clock 10 ms at a time.
  void run(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    auto end = f_.queue.uptime() + limit;
    while (!f_.app.exitStatus && f_.queue.uptime() < end) {
      if (step()) continue;
      f_.queue.advance(std::chrono::milliseconds(10));
    }
  }

  // Kills the page of `w` as a dead web process would, when its port got a signal.
  void killOnSignal(DocumentWindow& w) {
    auto& web = f_.webOf(w);
    web.onSignal = [this, &web](int, int) { f_.queue.post([&web] { web.terminateProcess(); }); };
  }

 private:
  struct Doc {
    std::string id;
    std::string name;
    std::int64_t revision = 1;
    bool dirty = false;
    int pages = 1;
  };
  struct Copy {
    Doc doc;
    bool dirty;
  };
  struct Page {
    std::weak_ptr<DocumentWindow> owner;
    std::size_t loadsSeen = 0;
    std::optional<Doc> doc;
    bool marker = false;
  };
  // A script waiting for the answer to one of its bridge posts.
  struct Waiting {
    std::shared_ptr<PageAnswer> answer;
    std::function<void(const PageAnswer&)> then;
  };

  bool step() {
    bool busy = f_.queue.runUntilIdle() > 0;
    if (extraStep && extraStep()) busy = true;
    auto windows = f_.studio->documents();
    for (const auto& w : windows) {
      if (f_.app.exitStatus) return true;
      if (w->isClosed()) continue;
      auto& web = f_.webOf(*w);
      auto& page = pages_[w.get()];
      // A window made where a closed one was is a new page.
      if (page.owner.lock() != w) page = Page{w};
      if (web.loads().size() > page.loadsSeen) {
        page.loadsSeen = web.loads().size();
        start(w, page);
        busy = true;
      }
      auto& calls = web.calls();
      while (!calls.empty() && !f_.app.exitStatus) {
        auto call = std::move(calls.front());
        calls.pop_front();
        scripts.push_back(call.body);
        answer(w, call.body, call.arguments, std::move(call.done));
        busy = true;
      }
    }
    for (std::size_t i = 0; i < waiting_.size();) {
      if (!waiting_[i].answer->answered) {
        ++i;
        continue;
      }
      auto done = std::move(waiting_[i]);
      waiting_.erase(waiting_.begin() + static_cast<std::ptrdiff_t>(i));
      done.then(*done.answer);
      busy = true;
    }
    return busy;
  }

  Doc newDoc(const std::string& command) {
    Doc doc;
    doc.id = faults.reusesIds ? "doc-same" : "doc-" + std::to_string(++nextId_);
    doc.name = command == "new-whiteboard" ? faults.whiteboardName : "Untitled";
    return doc;
  }

  void keep(const Doc& doc) {
    if (!faults.forgetsRecovery) recovery_[doc.id] = Copy{doc, doc.dirty};
  }

  json::Object stateOf(const Doc& doc) const {
    return json::Object{{"id", doc.id}, {"name", doc.name}, {"revision", doc.revision}, {"dirty", doc.dirty}};
  }

  static std::string projectText(const Doc& doc) {
    json::Array pages;
    for (int i = 0; i < doc.pages; ++i) pages.emplace_back(json::Object{{"id", "page-" + std::to_string(i + 1)}});
    return json::serialize(json::Object{
        {"format", "tessaron-ui"}, {"version", 2}, {"id", doc.id}, {"name", doc.name}, {"pages", std::move(pages)}});
  }

  std::optional<Doc> recovered(const std::string& id, bool dirty) {
    auto found = recovery_.find(id);
    if (found == recovery_.end()) {
      Doc doc = newDoc("new");
      doc.id = id;
      doc.dirty = true;
      return doc;
    }
    Doc doc = found->second.doc;
    doc.dirty = found->second.dirty || dirty;
    return doc;
  }

  std::optional<Doc> resolve(const json::Object& boot) {
    auto kind = Bootstrap::kind(boot);
    if (kind == "file") {
      auto raw = json::stringMember(boot, "raw");
      auto parsed = raw ? json::parse(*raw) : Result<json::Value>(Error::json("no raw"));
      if (!parsed || !parsed->is_object()) return std::nullopt;
      const auto& o = parsed->get_object();
      Doc doc;
      doc.id = std::string(json::stringMember(o, "id").value_or(""));
      doc.name = std::string(json::stringMember(o, "name").value_or(""));
      if (const auto* pages = json::arrayMember(o, "pages")) doc.pages = static_cast<int>(pages->size());
      if (faults.prefersRecovery && recovery_.contains(doc.id)) return recovery_[doc.id].doc;
      return doc;
    }
    if (kind == "fig") {
      Doc doc = newDoc("new");
      doc.name = std::string(json::stringMember(boot, "name").value_or("Imported"));
      doc.dirty = !faults.figClean;
      return doc;
    }
    if (kind == "recovery") {
      auto id = json::stringMember(boot, "documentId");
      if (id && !id->empty()) return recovered(std::string(*id), json::boolMember(boot, "dirty") != false);
      return newDoc("new");
    }
    return newDoc(std::string(json::stringMember(boot, "command").value_or("new")));
  }

  // A load: bootstrap, first state, ready.
  void start(const std::shared_ptr<DocumentWindow>& w, Page& page) {
    bool reload = page.doc.has_value();
    if (!faults.keepsGlobals) page.marker = false;
    auto boot = f_.post(*w, json::Object{{"type", "bootstrap"}});
    if (!boot->value || !boot->value->is_object()) return;
    bool fig = Bootstrap::kind(boot->value->get_object()) == "fig";
    auto doc = resolve(boot->value->get_object());
    if (reload && faults.reloadForgetsDocument) doc = newDoc("new");
    if (!doc) return;
    page.doc = *doc;
    keep(*doc);
    f_.post(*w, json::Object{{"type", "state"}, {"state", stateOf(*doc)}});
    if (!(fig && faults.figNeverReady)) f_.post(*w, json::Object{{"type", "ready"}});
  }

  void report(const std::shared_ptr<DocumentWindow>& w, Page& page) {
    keep(*page.doc);
    f_.post(*w, json::Object{{"type", "state"}, {"state", stateOf(*page.doc)}});
  }

  void edit(const std::shared_ptr<DocumentWindow>& w) {
    auto& page = pages_[w.get()];
    if (!page.doc) return;
    ++page.doc->pages;
    ++page.doc->revision;
    page.doc->dirty = true;
    report(w, page);
  }

  // The page's own save: the project text through the bridge, then clean.
  void save(const std::shared_ptr<DocumentWindow>& w, std::function<void(bool)> then) {
    auto& page = pages_[w.get()];
    if (!page.doc) return then(false);
    auto answer = f_.post(*w, json::Object{{"type", "save"},
                                          {"name", page.doc->name + ".ixa"},
                                          {"data", projectText(*page.doc)}});
    std::weak_ptr<DocumentWindow> weak = w;
    waiting_.push_back(Waiting{answer, [this, weak, then = std::move(then)](const PageAnswer& a) {
      bool saved = a.value && *a.value == json::Value(true);
      auto window = weak.lock();
      if (saved && window && !faults.saveKeepsDirty) {
        auto& p = pages_[window.get()];
        p.doc->dirty = false;
        report(window, p);
      }
      then(saved);
    }});
  }

  void waitFor(std::shared_ptr<PageAnswer> answer, std::function<void(const PageAnswer&)> then) {
    waiting_.push_back(Waiting{std::move(answer), std::move(then)});
  }

  static PageResult value(json::Value v) { return PageResult(std::optional<json::Value>(std::move(v))); }
  static PageResult thrown(const std::string& message) { return PageResult(pageScriptError("Error: " + message)); }

  void answer(const std::shared_ptr<DocumentWindow>& w, const std::string& body, const json::Object& arguments,
              PageCompletion done) {
    auto finish = [done](PageResult r) {
      if (done) done(std::move(r));
    };
    if (extraScript && extraScript(w, body, done)) return;
    auto& page = pages_[w.get()];
    auto state = [this, w] { return json::Value(stateOf(*pages_[w.get()].doc)); };
    if (body.starts_with("!!document.activeElement")) return finish(value(false));
    if (body.starts_with("window.__studioCommand(\"page\"") || body == "window.__studioCommand('page');return await window.__studioState();") {
      edit(w);
      return finish(body.starts_with("window.__studioCommand(\"") ? value(nullptr) : value(state()));
    }
    if (body == DocumentWindow::kFileNameCall || body == SaveFlow::kSaveNameCall) {
      // As the page does: a document without a name of its own takes the
      // file's, reported as the page reports every change; a save only asks
      // for the text so named.
      auto& doc = *page.doc;
      static const std::set<std::string, std::less<>> unnamed{"", "Untitled", "Untitled whiteboard", "Untitled slides"};
      auto file = std::filesystem::path(std::string(json::stringMember(arguments, "value").value_or("")));
      if (!unnamed.contains(doc.name) || file.stem().empty() || file.stem() == doc.name) return finish(value(nullptr));
      if (body == SaveFlow::kSaveNameCall) {
        auto named = doc;
        named.name = file.stem().string();
        return finish(value(json::Value(projectText(named))));
      }
      doc.name = file.stem().string();
      report(w, page);
      return finish(value(json::Value(projectText(doc))));
    }
    if (body == SaveFlow::kSavedFileCall) return finish(value(true));
    if (body == "return await window.__studioState();") return finish(value(state()));
    if (body == "return await window.__studioSave();") return save(w, [finish](bool ok) { finish(value(ok)); });
    if (body.starts_with("window.__studioCommand('page');await new Promise")) {
      edit(w);
      return save(w, [finish, state](bool ok) { finish(ok ? value(state()) : thrown("Save did not complete")); });
    }
    if (body.starts_with("if(!await window.__studioSave())throw Error('Converted .ixa save failed')")) {
      return save(w, [finish, state](bool ok) { finish(ok ? value(state()) : thrown("Converted .ixa save failed")); });
    }
    if (body == "return await window.desktop.newWindow('new-whiteboard');") {
      auto posted = f_.post(*w, json::Object{{"type", "new"}, {"command", "new-whiteboard"}});
      return waitFor(posted, [finish](const PageAnswer& a) { finish(a.value ? value(*a.value) : thrown(a.error)); });
    }
    if (body.starts_with("return {ids:await window.desktop.openDocumentIds()")) {
      auto posted = f_.post(*w, json::Object{{"type", "openDocumentIds"}});
      return waitFor(posted, [this, finish, state](const PageAnswer& a) {
        json::Value ids = faults.badOpenIds ? json::Value("none") : a.value.value_or(nullptr);
        finish(value(json::Object{{"ids", ids}, {"state", state()}}));
      });
    }
    if (body.starts_with("const link=document.createElement('a');link.href='./tessaron-mcp.zip'")) {
      if (!faults.ignoresLinks) f_.webOf(*w).navigate("http://127.0.0.1:51981/tessaron-mcp.zip", NavigationType::linkClicked);
      return finish(value(true));
    }
    if (body == "window.__beforeRendererExit=true;return true;") {
      page.marker = true;
      return finish(value(true));
    }
    if (body.starts_with("for(let i=0;i<100&&!document.querySelector('[data-canvas]')")) {
      return finish(value(!page.marker && !faults.noCanvas));
    }
    ADD_FAILURE() << "unexpected page script: " << body;
    finish(thrown("unexpected script"));
  }

  StudioFixture& f_;
  std::map<const DocumentWindow*, Page> pages_;
  std::map<std::string, Copy> recovery_;
  std::vector<Waiting> waiting_;
  int nextId_ = 0;
};

}  // namespace zorla::testing
