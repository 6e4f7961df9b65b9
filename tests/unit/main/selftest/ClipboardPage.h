/*
 * Scripts arrive through answer(), which matches their exact text and either finishes them at once
 * or queues them. Clipboard writes wait in writes_ for the bridge's answer, and page waits sit in
 * waits_ for a notice or a deadline; step() drains both on the driver's idle turns. The two queues
 * meet in a page's notices: a finished write adds one, and that releases the wait looking for it.
 * State is kept per window in pages_, so a script sees only its own window's project and
 * selection.
 */
#pragma once
// The editor page as the clipboard run's start sees it, played beside
// EditorPageDriver: it opens the project the run hands it, selects a page's
// layers, copies them (with the mains their instances use) through the
// bridge's clipboard grant, refuses to cut a main still in use, and answers
// the run's page waits from the notices it has shown; it also plays the
// window manager, which focuses a window brought forward. Faults make it
// misbehave the ways the run must catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "main/bridge/PageError.h"
#include "tests/unit/main/StudioFixture.h"
#include "tests/unit/main/selftest/EditorPageDriver.h"

namespace zorla::testing {

class ClipboardPage {
 public:
  struct Faults {
    // A copy leaves the mains its instances use behind.
    bool copyWithoutComponents = false;
    // A refused cut still writes the clipboard first.
    bool refusedCutWrites = false;
    // A refused cut still changes the document.
    bool refusedCutEdits = false;
    // The page of every window after the first never answers a script.
    bool laterWindowsHang = false;
  };

  // Both hooks capture this object, so it must stay at one address and outlive the driver's last
  // run. The driver offers each script here first and handles it itself when answer() returns
  // false.
  ClipboardPage(StudioFixture& f, EditorPageDriver& driver) : f_(f) {
    driver.extraScript = [this](const std::shared_ptr<DocumentWindow>& w, const std::string& body,
                                PageCompletion& done) { return answer(w, body, done); };
    driver.extraStep = [this] { return step(); };
  }

  Faults faults;

 private:
  static constexpr std::string_view kMainInUse = "Instances or other layers still use this main component.";
  static constexpr std::string_view kCopied = "Selection copied to the Mac clipboard.";
  static constexpr std::chrono::milliseconds kWaitLimit{2500};

  // Notices are only ever added, so a wait for a text shown earlier completes on the next step.
  // The first report carries revision 101, because report() increments before sending.
  struct Page {
    json::Object project;
    std::string shown;
    std::vector<std::string> selection;
    std::vector<std::string> notices;
    std::int64_t revision = 100;
  };
  // The page pointer leads into pages_, a std::map whose entries are never erased, so it stays
  // valid while other windows are added.
  struct Write {
    std::shared_ptr<PageAnswer> answer;
    Page* page;
    bool notice;
  };
  struct Wait {
    std::weak_ptr<DocumentWindow> window;
    std::string condition;
    std::string text;
    PageCompletion done;
    std::chrono::nanoseconds deadline;
  };

  static PageResult value(json::Value v) { return PageResult(std::optional<json::Value>(std::move(v))); }

  json::Array& nodesOf(Page& page, std::string_view name) {
    for (auto& p : page.project["pages"].as_array()) {
      if (p.as_object()["name"] == json::Value(name)) return p.as_object()["nodes"].as_array();
    }
    // Shared by every lookup that finds no page of that name, so callers must only read what they
    // get.
    static json::Array none;
    return none;
  }

  // Raises the revision and claims unsaved changes without touching the layers. That alone is what
  // refusedCutEdits uses to look like an edit.
  void report(const std::shared_ptr<DocumentWindow>& w, Page& page) {
    f_.post(*w, json::Object{{"type", "state"},
                             {"state", json::Object{{"id", page.project["id"]},
                                                    {"name", page.project["name"]},
                                                    {"revision", ++page.revision},
                                                    {"dirty", true}}}});
  }

  void selectAll(Page& page) {
    page.selection.clear();
    for (const auto& n : nodesOf(page, page.shown)) {
      // Only top-level layers are selected; envelope() brings in their children.
      if (n.as_object().at("parentId").is_null()) page.selection.emplace_back(n.as_object().at("id").as_string());
    }
  }

  // The selected layers with the layers under them, and the mains they use.
  json::Object envelope(Page& page) {
    std::set<std::string> ids(page.selection.begin(), page.selection.end());
    json::Array copied;
    std::set<std::string> mains;
    for (const auto& n : nodesOf(page, page.shown)) {
      const auto& o = n.as_object();
      const auto& parent = o.at("parentId");
      // Looks one level up: a layer is taken if it or its direct parent is selected, so a fixture
      // needs no deeper nesting than that for a whole copy.
      if (ids.contains(std::string(o.at("id").as_string())) ||
          (parent.is_string() && ids.contains(std::string(parent.as_string())))) {
        copied.push_back(n);
        if (o.at("componentId").is_string()) mains.insert(std::string(o.at("componentId").as_string()));
      }
    }
    json::Array pages{json::Object{{"id", "copied"}, {"name", page.shown}, {"nodes", copied}}};
    json::Array dependencies;
    // Searches all the project's pages, since a main may live on a different page from the
    // instance that uses it.
    for (const auto& p : page.project["pages"].as_array()) {
      for (const auto& n : p.as_object().at("nodes").as_array()) {
        const auto& o = n.as_object();
        const auto& parent = o.at("parentId");
        if (mains.contains(std::string(o.at("id").as_string())) ||
            (parent.is_string() && mains.contains(std::string(parent.as_string())))) {
          dependencies.push_back(n);
        }
      }
    }
    if (!dependencies.empty() && !faults.copyWithoutComponents) {
      pages.push_back(json::Object{{"id", "components"}, {"name", "Components"}, {"nodes", dependencies}});
    }
    json::Array roots(page.selection.begin(), page.selection.end());
    return json::Object{{"format", "zorla-clipboard"},
                        {"version", 1},
                        {"project", json::Object{{"format", "tessaron-ui"}, {"version", 2}, {"pages", pages}}},
                        {"roots", roots}};
  }

  // Serialises the selection now but raises no notice yet. The answer may come later, so the write
  // is queued and step() shows the notice once the bridge has accepted it.
  void write(const std::shared_ptr<DocumentWindow>& w, Page& page, const std::string& token, bool notice) {
    auto answer = f_.post(*w, json::Object{{"type", "clipboardWrite"},
                                          {"nonce", w->clipboardNonce()},
                                          {"token", token},
                                          {"representations", json::Object{{"nodes", json::serialize(envelope(page))},
                                                                           {"svg", "<svg/>"},
                                                                           {"text", "Clipboard instance"}}}});
    writes_.push_back(Write{answer, &page, notice});
  }

  bool mainSelected(Page& page) {
    for (const auto& n : nodesOf(page, page.shown)) {
      const auto& o = n.as_object();
      if (o.at("type") == json::Value("component") &&
          std::find(page.selection.begin(), page.selection.end(), o.at("id").as_string()) != page.selection.end()) {
        return true;
      }
    }
    return false;
  }

  void command(const std::shared_ptr<DocumentWindow>& w, Page& page, const std::string& call) {
    static constexpr std::string_view kCall = "window.__studioCommand(";
    // Cuts off the call's name and its last character, the closing bracket, then reads the
    // arguments as a JSON array: ("copy","t") becomes ["copy","t"]. The script must therefore end
    // right at that bracket.
    auto parsed = json::parse("[" + call.substr(kCall.size(), call.size() - kCall.size() - 1) + "]");
    ASSERT_TRUE(parsed && parsed->is_array()) << call;
    auto id = std::string(parsed->as_array().at(0).as_string());
    const auto& token = parsed->as_array().at(1);
    if (id == "copy") return write(w, page, std::string(token.as_string()), true);
    if (id == "cut" && mainSelected(page)) {
      // Queued with notice false, so even an accepted write shows no copied message; the page
      // shows only the refusal.
      if (faults.refusedCutWrites) write(w, page, std::string(token.as_string()), false);
      if (faults.refusedCutEdits) report(w, page);
      page.notices.emplace_back(kMainInUse);
      return;
    }
  }

  bool answer(const std::shared_ptr<DocumentWindow>& w, const std::string& body, PageCompletion& done) {
    focus();
    // Returning true without calling done marks the script as taken and leaves it pending for
    // good. The focus above still happens, so a hung window can become key.
    if (faults.laterWindowsHang && f_.studio->documents().front() != w) return true;
    auto& page = pages_[w.get()];
    auto finish = [&done](PageResult r) {
      if (done) done(std::move(r));
    };
    static constexpr std::string_view kOpen = "return await window.__studioDocument(";
    if (body.starts_with(kOpen)) {
      // The 2 drops the closing bracket and semicolon. The argument may be the project object
      // itself or a string holding its JSON, so a string is parsed a second time.
      auto argument = json::parseFragment(body.substr(kOpen.size(), body.size() - kOpen.size() - 2));
      auto project = argument && argument->is_string() ? json::parse(argument->as_string()) : argument;
      if (!project || !project->is_object()) return finish(value(false)), true;
      page.project = project->as_object();
      page.shown = "Artwork";
      report(w, page);
      return finish(value(true)), true;
    }
    if (body == "window.__studioCommand('select-all');return true;") return selectAll(page), finish(value(true)), true;
    if (body.starts_with("[...document.querySelectorAll('.pages-list button')]")) {
      // Any mention of Library in the click script picks that page; every other click shows
      // Artwork. Both replace the selection with the new page's top-level layers.
      page.shown = body.find("includes('Library')") != std::string::npos ? "Library" : "Artwork";
      selectAll(page);
      return finish(value(true)), true;
    }
    // The "page" command is left to the driver, which plays it as an edit.
    if (body.starts_with("window.__studioCommand(\"") && !body.starts_with("window.__studioCommand(\"page\"")) {
      command(w, page, body);
      return finish(value(nullptr)), true;
    }
    static constexpr std::string_view kWaitStart = "for(let i=0;i<100;i++){if(";
    if (body.starts_with(kWaitStart)) {
      // Takes the text between the loop's if( and its )return true; and then the quoted string
      // inside includes(...). For includes("Done") the wait is for the notice Done, matched whole.
      auto condition = body.substr(kWaitStart.size(), body.find(")return true;") - kWaitStart.size());
      static constexpr std::string_view kShows = "document.body.textContent.includes(";
      std::string text;
      if (condition.starts_with(kShows)) {
        auto quoted = json::parseFragment(std::string_view(condition).substr(kShows.size(), condition.size() - kShows.size() - 1));
        if (quoted && quoted->is_string()) text = std::string(quoted->as_string());
      }
      // A condition of another shape can never be met by a notice, so it fails the test and
      // answers with an error at once instead of running to the deadline.
      if (text.empty()) {
        ADD_FAILURE() << "unexpected page wait: " << condition;
        return finish(PageResult(pageScriptError("Error: unexpected wait"))), true;
      }
      // The deadline is on the queue's fake clock, so it passes only as the driver advances time.
      waits_.push_back(Wait{w, condition, text, std::move(done), f_.queue.uptime() + kWaitLimit});
      return true;
    }
    return false;
  }

  // Completes the waits whose text has appeared; the rest time out as the page's would.
  // The window manager focuses a window that asked to be brought forward,
  // before the page's next turn.
  bool focus() {
    bool busy = false;
    for (const auto& w : f_.studio->documents()) {
      // A window not seen before starts at 0, so its first presentation counts as a rise. Several
      // presentations between two looks give one focus.
      auto& seen = presented_[w.get()];
      if (w->isClosed() || f_.portOf(*w).presented() == seen) continue;
      seen = f_.portOf(*w).presented();
      f_.portOf(*w).becomeKey();
      busy = true;
    }
    return busy;
  }

  // True tells the driver that work was done, so it takes another turn before moving the clock.
  // Writes go before waits so that a notice raised here can release its wait in the same step.
  bool step() {
    bool busy = focus();
    for (std::size_t i = 0; i < writes_.size();) {
      if (!writes_[i].answer->answered) {
        ++i;
        continue;
      }
      // Copied out because erasing invalidates references into the vector. The index stays put, as
      // the next entry moves into this slot.
      auto write = writes_[i];
      writes_.erase(writes_.begin() + static_cast<std::ptrdiff_t>(i));
      EXPECT_TRUE(write.answer->value) << "clipboard write refused: " << write.answer->error;
      if (write.answer->value && write.notice) write.page->notices.emplace_back(kCopied);
      busy = true;
    }
    for (std::size_t i = 0; i < waits_.size();) {
      auto& wait = waits_[i];
      auto w = wait.window.lock();
      // The window is gone, so the wait is dropped without calling done.
      if (!w) {
        waits_.erase(waits_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      auto& page = pages_[w.get()];
      bool shown = std::find(page.notices.begin(), page.notices.end(), wait.text) != page.notices.end();
      bool late = f_.queue.uptime() > wait.deadline;
      if (!shown && !late) {
        ++i;
        continue;
      }
      // Everything still needed is taken out before the erase, which would leave the wait
      // reference dangling. When the text has appeared and the deadline has also passed, the text
      // wins.
      auto done = std::move(wait.done);
      auto condition = wait.condition;
      waits_.erase(waits_.begin() + static_cast<std::ptrdiff_t>(i));
      if (shown) {
        done(value(true));
      } else {
        done(PageResult(pageScriptError("Error: Clipboard UI condition timed out: " +
                                        json::serialize(json::Value(condition)))));
      }
      busy = true;
    }
    return busy;
  }

  StudioFixture& f_;
  std::map<const DocumentWindow*, Page> pages_;
  std::vector<Wait> waits_;
  std::vector<Write> writes_;
  std::map<const DocumentWindow*, int> presented_;
};

}  // namespace zorla::testing
