/*
 * Checks a project's bytes in one streaming pass: after the tests of size and UTF-8, Boost.JSON's
 * parser drives a handler whose callbacks track the depth and note what stands directly in the
 * root. The handler refuses nothing itself: syntax and limit errors come from the parser, and the
 * collected members are judged once the whole text has parsed. A .fig file gets a test of its
 * first bytes, and the extension helpers look at the name alone.
 */
#include "main/files/ProjectEnvelope.h"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <optional>

#include "projectmodel/Json.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

using boost::json::string_view;
using ErrorCode = boost::system::error_code;

// Reads the whole text as the JSON reader does (same limits, same errors) but
// keeps only the root object's "format", "version" and "id", the last of each
// when a key repeats: a document of many thousand layers is checked without
// building it (a 3.9 MB project: 37-55 ms to build, read and free).
class EnvelopeHandler {
 public:
  // The parser reads these four limits from its handler; taking them from Boost.JSON's own
  // containers makes a text they could not hold fail here too.
  static constexpr std::size_t max_object_size = boost::json::object::max_size();
  static constexpr std::size_t max_array_size = boost::json::array::max_size();
  static constexpr std::size_t max_key_size = boost::json::string::max_size();
  static constexpr std::size_t max_string_size = boost::json::string::max_size();

  bool on_document_begin(ErrorCode&) { return true; }
  bool on_document_end(ErrorCode&) { return true; }

  bool on_object_begin(ErrorCode&) { return open(true); }
  bool on_object_end(std::size_t, ErrorCode&) { return close(); }
  bool on_array_begin(ErrorCode&) { return open(false); }
  bool on_array_end(std::size_t, ErrorCode&) { return close(); }

  bool on_key_part(string_view s, std::size_t, ErrorCode&) {
    // A key may arrive in pieces, so its text gathers in part_ until on_key() brings the last one.
    // Depth 1 means directly inside the root.
    if (depth_ == 1) part_.append(s.data(), s.size());
    return true;
  }
  bool on_key(string_view s, std::size_t, ErrorCode&) {
    if (depth_ != 1) return true;
    part_.append(s.data(), s.size());
    // Only root keys reach this line: in {"meta":{"id":"x"}} the inner "id" is at depth 2, so key_
    // stays `other` and "x" is not kept.
    key_ = part_ == "format" ? Key::format : part_ == "version" ? Key::version : part_ == "id" ? Key::id : Key::other;
    part_.clear();
    return true;
  }

  bool on_string_part(string_view s, std::size_t, ErrorCode&) {
    if (capturing()) part_.append(s.data(), s.size());
    return true;
  }
  bool on_string(string_view s, std::size_t, ErrorCode&) {
    if (!capturing()) return value();
    part_.append(s.data(), s.size());
    // Clears the member before the new text goes in. capturing() has already narrowed key_ to
    // `format` or `id`, so whatever is not the first is the second.
    value();
    (key_ == Key::format ? format_ : id_) = std::move(part_);
    part_.clear();
    return true;
  }

  bool on_number_part(string_view, ErrorCode&) { return true; }
  // The three number callbacks share one test, so 1, 2, 1.0 and 2e0 all match as a version, while
  // the string "1" goes through on_string() and does not.
  bool on_int64(std::int64_t i, string_view, ErrorCode&) { return number(i == 1 || i == 2); }
  bool on_uint64(std::uint64_t u, string_view, ErrorCode&) { return number(u == 1 || u == 2); }
  bool on_double(double d, string_view, ErrorCode&) { return number(d == 1 || d == 2); }
  bool on_bool(bool, ErrorCode&) { return value(); }
  bool on_null(ErrorCode&) { return value(); }
  bool on_comment_part(string_view, ErrorCode&) { return true; }
  bool on_comment(string_view, ErrorCode&) { return true; }

  bool rootIsScalar() const { return !rootIsContainer_; }
  bool rootIsObject() const { return rootIsObject_; }
  const std::optional<std::string>& format() const { return format_; }
  bool versionMatches() const { return versionMatches_; }
  const std::optional<std::string>& id() const { return id_; }

 private:
  enum class Key { other, format, version, id };

  bool capturing() const { return depth_ == 1 && (key_ == Key::format || key_ == Key::id); }

  // An object or an array begins, as a value of the level it opens in.
  bool open(bool object) {
    if (depth_ == 0) {
      rootIsContainer_ = true;
      rootIsObject_ = object;
    }
    // Must run before depth_ rises, so that the container counts as the value of its key in the
    // level around it: {"id":"a","id":{}} ends without an id.
    value();
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }

  // A value begins: the root's member under the current key is now this
  // value, whatever it was before.
  bool value() {
    // Clearing on each new value is what lets the last of repeated keys decide, even when its type
    // is wrong: {"version":1,"version":"x"} does not match.
    if (depth_ != 1) return true;
    if (key_ == Key::format) format_.reset();
    if (key_ == Key::id) id_.reset();
    if (key_ == Key::version) versionMatches_ = false;
    return true;
  }
  bool number(bool oneOrTwo) {
    value();
    if (depth_ == 1 && key_ == Key::version) versionMatches_ = oneOrTwo;
    return true;
  }

  // Counts the open containers: 0 outside the root, 1 for its direct members. The parser pairs
  // each end with a begin, so it does not drop below 0.
  std::size_t depth_ = 0;
  bool rootIsObject_ = false;
  bool rootIsContainer_ = false;
  Key key_ = Key::other;
  std::string part_;
  std::optional<std::string> format_;
  std::optional<std::string> id_;
  bool versionMatches_ = false;
};

}  // namespace

Result<ProjectEnvelope> ProjectEnvelope::check(std::string_view bytes) {
  if (bytes.size() > kMaxBytes || !utf8::isValid(bytes)) return invalid();
  boost::json::basic_parser<EnvelopeHandler> parser(json::parseOptions(json::kDefaultMaxDepth));
  ErrorCode ec;
  // `false` says that no more input follows, so a text that breaks off is an error and not a wait
  // for the rest.
  const std::size_t used = parser.write_some(false, bytes.data(), bytes.size(), ec);
  // As the document reader: bytes after the document are an error.
  if (!ec && used < bytes.size()) ec = boost::json::error::extra_data;
  if (ec) return Error::json(ec.message());
  const EnvelopeHandler& root = parser.handler();
  // The text is well-formed JSON from here on: 42 gets the scalar error, [] gets invalid().
  if (root.rootIsScalar()) return json::scalarTopLevel();
  if (!root.rootIsObject()) return invalid();
  // A format that is missing or no string is an empty optional, which differs from kFormat and so
  // fails like a wrong one.
  if (root.format() != kFormat || !root.versionMatches()) return invalid();
  const auto& id = root.id();
  if (!id || id->empty() || id->size() > kMaxIdBytes) return invalid();
  return ProjectEnvelope{std::string(bytes), *id};
}

Result<void> ProjectEnvelope::checkFig(std::string_view bytes) {
  constexpr std::string_view zip("PK\x03\x04", 4);
  constexpr std::string_view kiwi = "fig-kiwi";
  // An input shorter than a signature cannot start with it, so empty bytes are refused.
  if (bytes.starts_with(zip) || bytes.starts_with(kiwi)) return {};
  return unsupportedFig();
}

namespace {

std::string lowerExtension(const std::filesystem::path& file) {
  std::string extension = file.extension().string();
  // Maps A to Z only, so the result does not depend on the C locale as std::tolower's would.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension;
}

}  // namespace

bool ProjectEnvelope::isFigFile(const std::filesystem::path& file) { return lowerExtension(file) == ".fig"; }

bool ProjectEnvelope::isProjectFile(const std::filesystem::path& file) { return lowerExtension(file) == ".ixa"; }

}  // namespace zorla
