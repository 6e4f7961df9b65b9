/*
 * Turns an RTF document into UTF-8 text in a single pass. plainText() checks the opening and lets
 * run() walk the characters, keeping one entry per open group and handing control words, symbols
 * and bytes to the matching methods. Code-page bytes pile up until something else has to be
 * written, then iconv converts them together; Unicode escapes go straight to the output, apart
 * from a high surrogate, which waits for its partner. At most one of the two is pending at a time,
 * and take() must follow run() to write out what is left.
 */
#include "main/clipboard/RtfText.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <vector>

#include "main/clipboard/NodePasteboard.h"
#include "projectmodel/Utf8.h"

namespace zorla::RtfText {

namespace {

// Groups whose text is no part of the document's body.
constexpr std::array<std::string_view, 24> kSkipped = {
    "fonttbl",    "colortbl",  "stylesheet", "info",     "pict",       "object",         "header",
    "headerl",    "headerr",   "headerf",    "footer",   "footerl",    "footerr",        "footerf",
    "listtable",  "listoverridetable",       "rsidtbl",  "generator",  "themedata",      "colorschememapping",
    "datastore",  "latentstyles",            "xmlnstbl", "fldinst"};

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Group {
  bool skip = false;
  int unicodeSkip = 1;  // \ucN: bytes that stand in for each \uN
};

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}
  ~Parser() {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
  }
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  bool run();
  std::string take() {
    flushBytes();
    flushSurrogate();
    return std::move(out_);
  }

 private:
  void controlWord(std::string_view word, std::optional<long> parameter);
  void controlSymbol(char c);
  void text(char32_t scalar);
  void byte(std::uint8_t b);
  void unicode(long value);
  void flushBytes();
  void flushSurrogate();
  // One character that a \uN stands for was passed over; true when this
  // character is one of them.
  bool skippedAfterUnicode() {
    if (pendingSkip_ == 0) return false;
    --pendingSkip_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::vector<Group> groups_;
  std::string out_;
  std::string bytes_;  // code-page bytes waiting to be converted together
  long codePage_ = 1252;
  iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
  long converterPage_ = 0;
  int pendingSkip_ = 0;
  char32_t highSurrogate_ = 0;
};

bool Parser::run() {
  while (at_ < text_.size()) {
    const char c = text_[at_];
    if (c == '{') {
      ++at_;
      pendingSkip_ = 0;
      Group next = groups_.empty() ? Group{} : groups_.back();
      groups_.push_back(next);
      if (static_cast<int>(groups_.size()) > maxDepth) return false;
      continue;
    }
    if (c == '}') {
      ++at_;
      pendingSkip_ = 0;
      if (!groups_.empty()) groups_.pop_back();
      if (groups_.empty()) return true;  // the document's own group has closed
      continue;
    }
    if (c == '\\') {
      ++at_;
      if (at_ >= text_.size()) return true;
      const char next = text_[at_];
      if (isLetter(next)) {
        const std::size_t start = at_;
        while (at_ < text_.size() && isLetter(text_[at_]) && at_ - start < 32) ++at_;
        const std::string_view word = text_.substr(start, at_ - start);
        std::optional<long> parameter;
        const std::size_t numberStart = at_;
        bool negative = false;
        if (at_ < text_.size() && text_[at_] == '-') {
          negative = true;
          ++at_;
        }
        long value = 0;
        std::size_t digits = 0;
        while (at_ < text_.size() && isDigit(text_[at_]) && digits < 10) {
          value = value * 10 + (text_[at_] - '0');
          ++at_;
          ++digits;
        }
        if (digits > 0) {
          parameter = negative ? -value : value;
        } else {
          // A hyphen without digits is text, not a sign: "\tab-x" gives a tab and then "-x".
          at_ = numberStart;
        }
        // One space belongs to the control word as its delimiter; a second one is text.
        if (at_ < text_.size() && text_[at_] == ' ') ++at_;
        controlWord(word, parameter);
      } else if (next == '\'') {
        const int hi = at_ + 1 < text_.size() ? hexValue(text_[at_ + 1]) : -1;
        const int lo = at_ + 2 < text_.size() ? hexValue(text_[at_ + 2]) : -1;
        at_ += (hi >= 0 && lo >= 0) ? 3 : 1;
        if (hi >= 0 && lo >= 0 && !skippedAfterUnicode()) byte(static_cast<std::uint8_t>(hi * 16 + lo));
      } else {
        ++at_;
        controlSymbol(next);
      }
      continue;
    }
    ++at_;
    if (c == '\r' || c == '\n') continue;
    if (skippedAfterUnicode()) continue;
    byte(static_cast<std::uint8_t>(c));
  }
  // Input that ends inside a group still counts, with the text read so far.
  return true;
}

void Parser::controlSymbol(char c) {
  if (c == '*') {
    if (!groups_.empty()) groups_.back().skip = true;
    return;
  }
  if (skippedAfterUnicode()) return;
  switch (c) {
    case '\\': case '{': case '}': byte(static_cast<std::uint8_t>(c)); break;
    case '~': text(0x00a0); break;
    case '_': text(0x2011); break;
    // A backslash before a line break is itself a break. With "\r\n" the \r gives the line feed
    // and run() then ignores the \n.
    case '\n': case '\r': text('\n'); break;
    default: break;  // \- (optional hyphen) and unknown symbols leave nothing
  }
}

void Parser::controlWord(std::string_view word, std::optional<long> parameter) {
  for (auto skipped : kSkipped) {
    if (word == skipped) {
      if (!groups_.empty()) groups_.back().skip = true;
      return;
    }
  }
  if (word == "uc") {
    if (!groups_.empty() && parameter && *parameter >= 0) groups_.back().unicodeSkip = static_cast<int>(*parameter);
    return;
  }
  if (word == "ansicpg") {
    if (parameter && *parameter > 0) {
      // Bytes collected so far belong to the old page and must be converted before the number
      // changes.
      flushBytes();
      codePage_ = *parameter;
    }
    return;
  }
  if (word == "u") {
    if (parameter) unicode(*parameter);
    return;
  }
  if (skippedAfterUnicode()) return;
  if (word == "par" || word == "line") return text('\n');
  if (word == "tab") return text('\t');
  if (word == "emdash") return text(0x2014);
  if (word == "endash") return text(0x2013);
  if (word == "bullet") return text(0x2022);
  if (word == "lquote") return text(0x2018);
  if (word == "rquote") return text(0x2019);
  if (word == "ldblquote") return text(0x201c);
  if (word == "rdblquote") return text(0x201d);
}

void Parser::unicode(long value) {
  if (groups_.empty() || groups_.back().skip) return;
  if (value < 0) value += 65536;
  if (value < 0 || value > 0xffff) return;
  const auto scalar = static_cast<char32_t>(value);
  flushBytes();
  if (scalar >= 0xd800 && scalar <= 0xdbff) {
    flushSurrogate();
    highSurrogate_ = scalar;
  } else if (scalar >= 0xdc00 && scalar <= 0xdfff) {
    if (highSurrogate_ != 0) {
      // For example, 0xD83D followed by 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      const char32_t joined = 0x10000 + ((highSurrogate_ - 0xd800) << 10) + (scalar - 0xdc00);
      highSurrogate_ = 0;
      utf8::append(out_, joined);
    } else {
      utf8::append(out_, 0xfffd);
    }
  } else {
    flushSurrogate();
    utf8::append(out_, scalar);
  }
  pendingSkip_ = groups_.back().unicodeSkip;
}

void Parser::text(char32_t scalar) {
  if (groups_.empty() || groups_.back().skip) return;
  flushBytes();
  flushSurrogate();
  utf8::append(out_, scalar);
}

void Parser::byte(std::uint8_t b) {
  if (groups_.empty() || groups_.back().skip) return;
  // A high surrogate followed by a byte has lost its partner and becomes U+FFFD before the byte is
  // stored.
  flushSurrogate();
  // Bytes are not converted one by one because a character may take several: under code page 932,
  // \'82\'a0 is the single character U+3042.
  bytes_.push_back(static_cast<char>(b));
}

void Parser::flushSurrogate() {
  if (highSurrogate_ == 0) return;
  highSurrogate_ = 0;
  utf8::append(out_, 0xfffd);
}

void Parser::flushBytes() {
  if (bytes_.empty()) return;
  if (converter_ == reinterpret_cast<iconv_t>(-1) || converterPage_ != codePage_) {
    if (converter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(converter_);
    const std::string name = codePage_ == 65001 ? "UTF-8" : "CP" + std::to_string(codePage_);
    converter_ = iconv_open("UTF-8", name.c_str());
    // A code page this system does not know reads as the default one.
    if (converter_ == reinterpret_cast<iconv_t>(-1)) converter_ = iconv_open("UTF-8", "CP1252");
    // The requested page is recorded even when CP1252 stood in for it, so an unknown page is not
    // looked up again at each flush.
    converterPage_ = codePage_;
  }
  std::string in = std::move(bytes_);
  bytes_.clear();
  if (converter_ == reinterpret_cast<iconv_t>(-1)) {
    // With no converter at all, each byte becomes the code point of the same number, as in
    // Latin-1.
    for (char b : in) utf8::append(out_, static_cast<unsigned char>(b));
    return;
  }
  char* from = in.data();
  std::size_t left = in.size();
  std::array<char, 4096> buffer;
  while (left > 0) {
    char* to = buffer.data();
    std::size_t room = buffer.size();
    const std::size_t done = iconv(converter_, &from, &left, &to, &room);
    out_.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    // E2BIG only means that the buffer is full: its content is already appended, and the loop goes
    // on where iconv stopped, since from and left have moved. Any other error, including a
    // character cut off at the end, costs one byte and writes one U+FFFD, which keeps the loop
    // advancing.
    if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // A byte the code page has no character for.
      utf8::append(out_, 0xfffd);
      ++from;
      --left;
      iconv(converter_, nullptr, nullptr, nullptr, nullptr);
    }
  }
}

}  // namespace

Result<std::string> plainText(std::string_view rtf) {
  if (!rtf.starts_with("{\\rtf")) return NodePasteboard::error(NodePasteboard::invalidContent);
  // The check above guarantees an opening brace, so a group is open before any text is read.
  Parser parser(rtf);
  if (!parser.run()) return NodePasteboard::error(NodePasteboard::invalidContent);
  return parser.take();
}

}  // namespace zorla::RtfText
