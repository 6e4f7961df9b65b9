/*
 * Inspects one process through the accessibility tree and carries the findings as JSON. probe
 * finds the application by pid, looks among the page roots for the named document, then walks the
 * first window and counts roles into a Report. The walk joins the page root to the web view when
 * that view lists no children of its own. toJson writes the report and parse reads it back,
 * refusing values outside the limits that the walk keeps to.
 */
#include "main/accessibility/AxProbe.h"

#include <climits>
#include <deque>
#include <utility>

#include "projectmodel/Json.h"

namespace zorla::AxProbe {

namespace {

constexpr std::size_t kReportDepth = 4;

// Names are cut to what a report may carry, never inside a character.
std::string bounded(std::string text) {
  if (text.size() <= kMaxText) return text;
  // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut would
  // split a character, so the cut moves back to that character's lead byte and the whole character
  // goes.
  std::size_t end = kMaxText;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

// One walk over a window, writing into the caller's report. budget_ is shared by the whole
// recursion, so it limits the nodes visited in total, not per branch.
class Walk {
 public:
  Walk(AxTree& tree, Report& report) : tree_(tree), report_(report) {}

  // Prefers the role's own name and asks the tree to name the number only when that is empty.
  std::string roleOf(AxNode node) {
    auto role = tree_.role(node);
    return bounded(role.name.empty() ? tree_.roleName(role.number) : std::move(role.name));
  }

  // Whether the document named `name` is within a few levels of `root`.
  bool holdsDocument(AxNode root, std::string_view name) {
    // Breadth first, so that a document near the root is found before the budget goes into deep
    // branches. The budget here is separate from budget_, and the report is left untouched.
    std::deque<std::pair<AxNode, int>> queue{{root, 0}};
    int budget = kDocumentBudget;
    while (!queue.empty() && budget-- > 0) {
      auto [node, depth] = queue.front();
      queue.pop_front();
      if (roleOf(node) == kDocument && tree_.name(node) == name) return true;
      // A node at the depth limit is still compared above, but its children are not fetched.
      if (depth >= kDocumentDepth) continue;
      for (AxNode child : tree_.children(node).nodes) {
        // Keeps a node with a very long child list from growing the queue past what the budget
        // could examine.
        if (queue.size() >= std::size_t(kDocumentBudget)) break;
        queue.emplace_back(child, depth + 1);
      }
    }
    return false;
  }

  // Has to come before visit, and report_.page must already be set, because visit writes to it on
  // meeting this root.
  void joinPage(AxNode root) { pageRoot_ = root; }

  // Visits a node before its children. Each node that passes the check adds one to visited and one
  // to its role's count, so the counts add up to visited, and visited never exceeds kBudget, the
  // limit parse applies.
  void visit(AxNode node, int depth) {
    if (budget_ < 1 || depth > kMaxDepth) return;
    --budget_;
    ++report_.visited;
    auto role = roleOf(node);
    auto name = bounded(tree_.name(node));
    // Reached either through the tree's own links or through the join below. Clearing pageRoot_
    // keeps the page from being joined again at a later web view.
    if (pageRoot_ && node == *pageRoot_) {
      report_.page->joined = true;
      pageRoot_.reset();
    }
    if (role == kFrame) report_.title = name;
    auto children = tree_.children(node);
    if (role == kWebViewRole && name == kWebViewName) {
      report_.webView = true;
      // Counted before the join, so a web view that lists nothing reports 0 even when the page is
      // then walked beneath it.
      report_.webViewChildren = static_cast<int>(children.nodes.size());
      // An error code already taken from the page root is kept; the first child is asked only when
      // there is none.
      if (!children.nodes.empty() && !report_.readError) report_.readError = tree_.children(children.nodes.front()).error;
      if (children.nodes.empty() && pageRoot_) children.nodes.push_back(*pageRoot_);
    }
    ++report_.roles[std::move(role)];
    for (AxNode child : children.nodes) visit(child, depth + 1);
  }

 private:
  AxTree& tree_;
  Report& report_;
  std::optional<AxNode> pageRoot_;
  int budget_ = kBudget;
};

// Gives nothing for a member that is missing, not an integer or out of range. Callers pass limits
// that fit an int, so the cast loses nothing.
std::optional<int> intMember(const json::Object& object, std::string_view key, long long low, long long high) {
  const json::Value* value = json::member(object, key);
  if (!value || !value->is_int64()) return std::nullopt;
  auto n = value->get_int64();
  if (n < low || n > high) return std::nullopt;
  return static_cast<int>(n);
}

// Text over the limit is refused, not cut: the walk has already shortened the names it reports.
std::optional<std::string> textMember(const json::Object& object, std::string_view key) {
  auto text = json::stringMember(object, key);
  if (!text || text->size() > kMaxText) return std::nullopt;
  return std::string(*text);
}

Error malformed(std::string_view what) { return Error::json("accessibility report: " + std::string(what)); }

Result<Page> parsePage(const json::Object& object) {
  Page page;
  auto busName = textMember(object, "busName");
  auto other = json::boolMember(object, "otherConnection");
  auto document = json::boolMember(object, "document");
  auto joined = json::boolMember(object, "joined");
  if (!busName || !other || !document || !joined) return malformed("page");
  page.busName = std::move(*busName);
  page.otherConnection = *other;
  page.document = *document;
  page.joined = *joined;
  return page;
}

}  // namespace

int Report::count(std::string_view role) const {
  auto found = roles.find(role);
  return found == roles.end() ? 0 : found->second;
}

// Each early return leaves a valid partial report. windowsError first holds the code from listing
// applications and, once the process is found, the code from listing its windows.
Report probe(AxTree& tree, long pid, std::string_view documentName) {
  Report report;
  auto listed = tree.applications();
  report.trusted = listed.error == 0;
  report.windowsError = listed.error;
  if (listed.error != 0) return report;
  const AxApplication* application = nullptr;
  for (const auto& candidate : listed.applications) {
    if (candidate.pid == pid) {
      // Points into listed, which therefore has to outlive its use below.
      application = &candidate;
      break;
    }
  }
  if (!application) return report;
  report.application = true;
  auto windows = tree.children(application->node);
  report.windowsError = windows.error;
  report.windows = static_cast<int>(windows.nodes.size());
  if (windows.error != 0 || windows.nodes.empty()) return report;

  Walk walk(tree, report);
  // The first root that holds the document wins; without one, page stays empty and the walk covers
  // only what the window itself exposes.
  for (const auto& root : tree.pageRoots()) {
    if (!walk.holdsDocument(root.node, documentName)) continue;
    report.page = Page{bounded(root.busName), root.owner != application->owner, true, false};
    // Stored even when it is 0, so a page that could be read differs from no read at all.
    report.readError = tree.children(root.node).error;
    walk.joinPage(root.node);
    break;
  }
  // Only the first window is walked: with three open, windows is 3 but roles and visited describe
  // one.
  walk.visit(windows.nodes.front(), 0);
  return report;
}

std::string toJson(const Report& report) {
  json::Object roles;
  for (const auto& [name, count] : report.roles) roles[name] = count;
  // page and readError are written as null when absent, since parse refuses a report that lacks
  // either key.
  json::Value page = nullptr;
  if (report.page) {
    page = json::Object{{"busName", report.page->busName},
                        {"otherConnection", report.page->otherConnection},
                        {"document", report.page->document},
                        {"joined", report.page->joined}};
  }
  json::Value readError = nullptr;
  if (report.readError) readError = *report.readError;
  json::Object object{{"application", report.application},
                      {"trusted", report.trusted},
                      {"windowsError", report.windowsError},
                      {"windows", report.windows},
                      {"title", report.title},
                      {"visited", report.visited},
                      {"roles", std::move(roles)},
                      {"webView", report.webView},
                      {"webViewChildren", report.webViewChildren},
                      {"page", std::move(page)},
                      {"readError", std::move(readError)}};
  return json::serialize(object);
}

Result<Report> parse(std::string_view text) {
  // Checked before parsing, so an oversized text costs no parsing work.
  if (text.size() > kMaxReportBytes) return malformed("too long");
  auto parsed = json::parse(text, kReportDepth);
  if (!parsed) return parsed.error();
  if (!parsed->is_object()) return malformed("not an object");
  const auto& object = parsed->get_object();
  Report report;
  auto application = json::boolMember(object, "application");
  auto trusted = json::boolMember(object, "trusted");
  auto windowsError = intMember(object, "windowsError", INT_MIN, INT_MAX);
  auto windows = intMember(object, "windows", 0, INT_MAX);
  auto title = textMember(object, "title");
  auto visited = intMember(object, "visited", 0, kBudget);
  auto webView = json::boolMember(object, "webView");
  auto webViewChildren = intMember(object, "webViewChildren", 0, INT_MAX);
  const json::Object* roles = json::objectMember(object, "roles");
  if (!application || !trusted || !windowsError || !windows || !title || !visited || !webView || !webViewChildren ||
      !roles || roles->size() > kMaxRoles) {
    return malformed("fields");
  }
  report.application = *application;
  report.trusted = *trusted;
  report.windowsError = *windowsError;
  report.windows = *windows;
  report.title = std::move(*title);
  report.visited = *visited;
  report.webView = *webView;
  report.webViewChildren = *webViewChildren;
  for (const auto& [key, value] : *roles) {
    // A role is recorded only once it is seen, so a count of 0 is as malformed as one above the
    // walk's budget.
    if (key.size() > kMaxText || !value.is_int64() || value.get_int64() < 1 || value.get_int64() > kBudget) {
      return malformed("roles");
    }
    report.roles[std::string(key)] = static_cast<int>(value.get_int64());
  }
  // A missing key is an error, while null means that no page was found.
  const json::Value* page = json::member(object, "page");
  if (!page) return malformed("page");
  if (page->is_object()) {
    auto read = parsePage(page->get_object());
    if (!read) return read.error();
    report.page = std::move(*read);
  } else if (!page->is_null()) {
    return malformed("page");
  }
  const json::Value* readError = json::member(object, "readError");
  if (!readError) return malformed("readError");
  if (!readError->is_null()) {
    // Read again through intMember for its range check: 4294967296 is refused instead of being
    // narrowed to 0.
    auto code = intMember(object, "readError", INT_MIN, INT_MAX);
    if (!code) return malformed("readError");
    report.readError = *code;
  }
  return report;
}

}  // namespace zorla::AxProbe
