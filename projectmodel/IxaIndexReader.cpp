/*
 * Extracts a project's index entry from parser events, without a document tree. A stack of frames
 * records the role of each open container and its current key, and together these decide whether a
 * value is stored, clears a member or is skipped. Layers gather in the current page and reach the
 * summary's collector when that page ends. The event callbacks do not stop the parse over a
 * structural fault: they set flags that a later duplicate key can still correct, and finish()
 * judges them once the syntax has been accepted.
 */
#include "projectmodel/IxaIndexReader.h"

#include <boost/json/basic_parser_impl.hpp>
#include <cmath>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "projectmodel/IxaError.h"
#include "projectmodel/Iso8601.h"
#include "projectmodel/Json.h"

namespace zorla {

namespace {

using boost::json::string_view;
using ErrorCode = boost::system::error_code;

constexpr std::string_view kFormat = "tessaron-ui";

// Where a container sits in the project format.
enum class Role : unsigned char { root, pages, page, nodes, layer, other };

// The members whose values the index reads; every other key is skipped.
enum class Key : unsigned char {
  none,
  format,
  version,
  id,
  pages,
  name,
  description,
  updatedAt,
  nodes,
  type,
  fontFamily,
  text,
};

// One open container. `key` is the latest recognised key of an object and stays set while its
// value is read; in an array it remains none.
struct Frame {
  Role role;
  bool object;
  Key key = Key::none;
};

// A string member's value: a view into the input when the parser handed it
// over whole from there, else a copy kept for as long as the page needs it.
using Text = std::optional<std::string_view>;

// Holds views, so it must not outlive the input or the `copies` of its page.
struct Layer {
  Text name;
  bool isText = false;
  Text family;
  Text text;
};

// One page object as read so far; the last "name" and "nodes" win, so its
// layers are only added to the summary when the page has ended.
struct Page {
  std::string name;
  bool nodesValid = false;
  std::vector<Layer> layers;
  std::deque<std::string> copies;

  void reset() {
    name.clear();
    nodesValid = false;
    layers.clear();
    copies.clear();
  }
};

// The parser calls the on_ methods in document order. Containers go through push(), strings worth
// keeping through stringValue(), and other values through number() or scalar().
class IndexHandler {
 public:
  // basic_parser takes its size limits from the handler. These are the limits of Boost.JSON's own
  // containers.
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  explicit IndexHandler(std::string_view input) : input_(input) {
    frames_.reserve(16);
    collector_.emplace(summary_);
  }

  bool on_document_begin(ErrorCode&) { return true; }
  bool on_document_end(ErrorCode&) { return true; }

  bool on_object_begin(ErrorCode&) {
    push(true);
    return true;
  }
  bool on_object_end(std::size_t, ErrorCode&) {
    if (frames_.back().role == Role::page) endPage();
    frames_.pop_back();
    return true;
  }
  bool on_array_begin(ErrorCode&) {
    push(false);
    return true;
  }
  bool on_array_end(std::size_t, ErrorCode&) {
    frames_.pop_back();
    return true;
  }

  // A key can arrive in pieces. They are joined in key_, which on_key empties again; a key that
  // comes whole is compared without a copy.
  bool on_key_part(string_view s, std::size_t, ErrorCode&) {
    if (interesting(frames_.back().role)) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(string_view s, std::size_t, ErrorCode&) {
    Frame& frame = frames_.back();
    if (!interesting(frame.role)) return true;
    std::string_view whole(s.data(), s.size());
    if (!key_.empty()) {
      key_.append(s.data(), s.size());
      whole = key_;
    }
    frame.key = keyOf(frame.role, whole);
    key_.clear();
    return true;
  }

  bool on_string_part(string_view s, std::size_t, ErrorCode&) {
    if (capturing()) string_.append(s.data(), s.size());
    return true;
  }
  bool on_string(string_view s, std::size_t, ErrorCode&) {
    if (!capturing()) {
      scalar();
      return true;
    }
    std::string_view whole(s.data(), s.size());
    if (!string_.empty()) {
      string_.append(s.data(), s.size());
      whole = string_;
    }
    // `whole` may point into string_, so the buffer is cleared only after the value has been
    // stored.
    stringValue(whole);
    string_.clear();
    return true;
  }

  bool on_number_part(string_view, ErrorCode&) { return true; }
  bool on_int64(std::int64_t i, string_view, ErrorCode&) {
    number(i == 1 || i == 2);
    return true;
  }
  bool on_uint64(std::uint64_t u, string_view, ErrorCode&) {
    number(u == 1 || u == 2);
    return true;
  }
  bool on_double(double d, string_view, ErrorCode&) {
    // A version written as 2.0 arrives as a double and is accepted like 2.
    number(d == 1 || d == 2);
    return true;
  }
  bool on_bool(bool, ErrorCode&) {
    scalar();
    return true;
  }
  bool on_null(ErrorCode&) {
    scalar();
    return true;
  }
  bool on_comment_part(string_view, ErrorCode&) { return true; }
  bool on_comment(string_view, ErrorCode&) { return true; }

  // Can be called only once, since the summary is moved out. The four flags start false, so an
  // absent required member fails just like a wrong one. An updatedAt that is not a date-time
  // merely leaves `updated` empty.
  Result<IxaIndexEntry> finish() {
    if (!rootIsObject_) return IxaError::invalid();
    if (!formatMatches_ || !versionMatches_ || !idValid_ || !pagesValid_) return IxaError::invalid();
    IxaIndexEntry entry;
    summary_.title = IxaProject::clean(name_, IxaProject::nameLimit);
    summary_.details = IxaProject::clean(description_, IxaProject::descriptionLimit);
    entry.summary = std::move(summary_);
    entry.pageCount = keptPages_;
    if (updated_) entry.updated = iso8601::parse(*updated_);
    return entry;
  }

  // True when the document is a bare string, number, boolean or null. A top-level array is a
  // container and fails in finish() instead.
  bool topLevelIsScalar() const { return !sawContainer_; }

 private:
  static bool interesting(Role role) { return role == Role::root || role == Role::page || role == Role::layer; }

  // The role matters because the same word occurs at several levels: "name" belongs to the
  // project, a page or a layer, while "pages" inside a layer is skipped.
  static Key keyOf(Role role, std::string_view k) {
    switch (role) {
      case Role::root:
        if (k == "format") return Key::format;
        if (k == "version") return Key::version;
        if (k == "id") return Key::id;
        if (k == "pages") return Key::pages;
        if (k == "name") return Key::name;
        if (k == "description") return Key::description;
        if (k == "updatedAt") return Key::updatedAt;
        return Key::none;
      case Role::page:
        if (k == "name") return Key::name;
        if (k == "nodes") return Key::nodes;
        return Key::none;
      case Role::layer:
        if (k == "name") return Key::name;
        if (k == "type") return Key::type;
        if (k == "fontFamily") return Key::fontFamily;
        if (k == "text") return Key::text;
        return Key::none;
      default: return Key::none;
    }
  }

  // The member or element that the next value fills.
  Key pendingKey() const { return frames_.empty() || !frames_.back().object ? Key::none : frames_.back().key; }
  Role parentRole() const { return frames_.empty() ? Role::other : frames_.back().role; }

  // Tells whether the pending string is worth gathering. For layers the collector is asked first,
  // so long texts it no longer wants are not copied. A string refused here goes to scalar() and
  // clears its member.
  bool capturing() const {
    switch (parentRole()) {
      case Role::root: {
        const Key k = pendingKey();
        return k == Key::format || k == Key::id || k == Key::name || k == Key::description || k == Key::updatedAt;
      }
      case Role::page: return pendingKey() == Key::name && pageKept();
      case Role::layer: {
        const Key k = pendingKey();
        if (k == Key::name) return collector_->wantsName();
        if (k == Key::fontFamily) return collector_->wantsFont();
        if (k == Key::text) return collector_->wantsText();
        return k == Key::type;
      }
      default: return false;
    }
  }

  // pageIndex_ has already been raised for the current page, so the page numbered pageLimit is
  // still kept.
  bool pageKept() const { return pageIndex_ <= IxaProject::pageLimit; }

  // A value that is not what a member of interest needs: it clears that
  // member, and it is no page or layer where one is required.
  void notWanted() {
    switch (parentRole()) {
      case Role::root:
        switch (pendingKey()) {
          case Key::format: formatMatches_ = false; break;
          case Key::version: versionMatches_ = false; break;
          case Key::id: idValid_ = false; break;
          case Key::name: name_.clear(); break;
          case Key::description: description_.clear(); break;
          case Key::updatedAt: updated_.reset(); break;
          default: break;
        }
        break;
      case Role::pages: pagesValid_ = false; break;
      case Role::page:
        if (pendingKey() == Key::name) page_.name.clear();
        break;
      case Role::nodes: page_.nodesValid = false; break;
      case Role::layer: {
        Layer& layer = page_.layers.back();
        switch (pendingKey()) {
          case Key::name: layer.name.reset(); break;
          case Key::type: layer.isText = false; break;
          case Key::fontFamily: layer.family.reset(); break;
          case Key::text: layer.text.reset(); break;
          default: break;
        }
        break;
      }
      default: break;
    }
  }

  // A scalar for "pages" or "nodes" must also discard what an earlier member of that name
  // collected, because the last one counts.
  void scalar() {
    if (parentRole() == Role::root && pendingKey() == Key::pages) startPages(false);
    if (parentRole() == Role::page && pendingKey() == Key::nodes) startNodes(false);
    notWanted();
  }

  void number(bool oneOrTwo) {
    if (parentRole() == Role::root && pendingKey() == Key::version) {
      versionMatches_ = oneOrTwo;
      return;
    }
    scalar();
  }

  // Works out the role of the new container from its parent's role and key, before its own frame
  // is pushed; afterwards parentRole() would describe the container itself.
  void push(bool object) {
    sawContainer_ = true;
    Role role = Role::other;
    if (frames_.empty()) {
      rootIsObject_ = object;
      if (object) role = Role::root;
    } else {
      const Role parent = parentRole();
      const Key key = pendingKey();
      if (parent == Role::root && key == Key::pages) {
        startPages(!object);
        if (!object) role = Role::pages;
      } else if (parent == Role::pages) {
        if (object) {
          ++pageIndex_;
          page_.reset();
          role = Role::page;
        } else {
          // One element that is not an object invalidates the whole "pages" member, even past the
          // page limit.
          pagesValid_ = false;
        }
      } else if (parent == Role::page && key == Key::nodes) {
        startNodes(!object);
        // Past the limit the nodes get the role `other`, so their layers are neither stored nor
        // checked.
        if (!object && pageKept()) role = Role::nodes;
      } else if (parent == Role::nodes) {
        if (object) {
          page_.layers.emplace_back();
          role = Role::layer;
        } else {
          // Costs the page all its layers, though the page itself and its name still count.
          page_.nodesValid = false;
        }
      } else {
        notWanted();
      }
    }
    frames_.push_back({role, object});
  }

  // A "pages" member begins: an earlier one no longer counts.
  void startPages(bool isArray) {
    pagesValid_ = isArray;
    pageIndex_ = 0;
    keptPages_ = 0;
    summary_ = IxaSummary();
    // The collector is rebuilt with the summary, so nothing gathered from the discarded pages
    // carries over.
    collector_.emplace(summary_);
  }

  void startNodes(bool isArray) {
    page_.nodesValid = isArray;
    // The layers go first, as their views may point into the copies.
    page_.layers.clear();
    page_.copies.clear();
  }

  void endPage() {
    if (!pageKept()) return;
    ++keptPages_;
    // Every kept page is among the first listLimit pages.
    if (!page_.name.empty()) summary_.pages.push_back(page_.name);
    // keptPages_ and the name list are already updated here. An unnamed page therefore counts but
    // is not listed, and one without valid nodes adds no layers.
    if (!page_.nodesValid) return;
    summary_.layerCount += page_.layers.size();
    for (const Layer& layer : page_.layers) collector_->layer(layer.name, layer.isText, layer.family, layer.text);
  }

  // A view that outlives the parser's call: into the input, or a kept copy.
  std::string_view keep(std::string_view s) {
    // Compares addresses, not contents. A string with escapes is decoded outside the input and
    // therefore has to be copied.
    if (s.data() >= input_.data() && s.data() + s.size() <= input_.data() + input_.size()) return s;
    // A deque does not move its elements when it grows at the end, so views of earlier copies stay
    // valid. In a vector, growth would move short strings and leave their views dangling.
    return page_.copies.emplace_back(s);
  }

  void stringValue(std::string_view s) {
    switch (parentRole()) {
      case Role::root:
        switch (pendingKey()) {
          case Key::format: formatMatches_ = s == kFormat; break;
          // The length is counted in bytes, and an empty id is refused.
          case Key::id: idValid_ = !s.empty() && s.size() <= IxaProject::maxIdBytes; break;
          case Key::name: name_.assign(s); break;
          case Key::description: description_.assign(s); break;
          case Key::updatedAt: updated_.emplace(s); break;
          default: break;
        }
        break;
      // No key test is needed: in a page, capturing() lets through only "name".
      case Role::page: page_.name = IxaProject::clean(s, IxaProject::nameLimit); break;
      case Role::layer: {
        Layer& layer = page_.layers.back();
        switch (pendingKey()) {
          case Key::name: layer.name = keep(s); break;
          case Key::type: layer.isText = s == "text"; break;
          case Key::fontFamily: layer.family = keep(s); break;
          case Key::text: layer.text = keep(s); break;
          default: break;
        }
        break;
      }
      default: break;
    }
  }

  std::string_view input_;
  std::vector<Frame> frames_;
  std::string key_;
  std::string string_;
  bool sawContainer_ = false;
  bool rootIsObject_ = false;
  bool formatMatches_ = false;
  bool versionMatches_ = false;
  bool idValid_ = false;
  bool pagesValid_ = false;
  std::string name_;
  std::string description_;
  std::optional<std::string> updated_;
  // 1-based index of the current page object in "pages".
  std::size_t pageIndex_ = 0;
  std::size_t keptPages_ = 0;
  Page page_;
  IxaSummary summary_;
  std::optional<IxaSummary::Collector> collector_;
};

}  // namespace

Result<IxaIndexEntry> IxaIndexEntry::read(std::string_view data) {
  // An oversize file is refused before the parser sees a byte of it.
  if (data.size() > IxaProject::maxFileBytes) return IxaError::invalid();
  // The handler is built from the same `data` that is parsed below, which keep() relies on to
  // recognise views into the input.
  boost::json::basic_parser<IndexHandler> parser(json::parseOptions(json::kDefaultMaxDepth), data);
  ErrorCode ec;
  // `false` says that no more input follows, so a document cut short is an error.
  const std::size_t used = parser.write_some(false, data.data(), data.size(), ec);
  // As the document parser: bytes after the document are an error.
  if (!ec && used < data.size()) ec = boost::json::error::extra_data;
  // Syntax errors come first: a text that is both malformed and structurally wrong reports the
  // JSON error.
  if (ec) return Error::json(ec.message());
  if (parser.handler().topLevelIsScalar()) return json::scalarTopLevel();
  return parser.handler().finish();
}

}  // namespace zorla
