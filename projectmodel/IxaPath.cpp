/*
 * Reads path text in two passes: tokenize() splits the whole text into command letters and number
 * slices, then Interpreter walks the tokens and draws into a Path. The passes fail differently. A
 * character that starts no token refuses the entire text, while a token that makes no sense in its
 * place only ends the path, keeping what was drawn before it. So "M0 0 L5 5 #" gives nothing, but
 * "M0 0 L5 5 b" gives the line.
 */
#include "projectmodel/IxaPath.h"

#include <utf8proc.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "projectmodel/Decimal.h"

namespace zorla::IxaPath {

namespace {

struct Token {
  bool command = false;
  char32_t letter = 0;    // commands
  std::string_view text;  // numbers
};

struct Scalar {
  std::int32_t code = -1;  // -1: a byte that is not valid UTF-8
  std::size_t size = 1;
};

// Needs i < text.size(). A failed decode reports code -1, which the three classifiers below all
// refuse, so a broken byte begins no token and tokenize() gives up on it.
Scalar scalarAt(std::string_view text, std::size_t i) {
  utf8proc_int32_t code = -1;
  auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                            static_cast<utf8proc_ssize_t>(text.size() - i), &code);
  if (n <= 0) return {-1, 1};
  return {code, static_cast<std::size_t>(n)};
}

// Letters of other scripts count too, so a stray one becomes a command that step() refuses, ending
// the path there instead of rejecting the whole text.
bool isLetter(std::int32_t c) {
  if (c < 0) return false;
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO: return true;
    default: return false;
  }
}

bool isSpace(std::int32_t c) {
  if (c < 0) return false;
  // U+0085 is a control character by category, so the switch below would miss it.
  if (c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85) return true;
  if (c < 0x80) return false;
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ZS:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP: return true;
    default: return false;
  }
}

// Digits of any script are taken into a number token; only ASCII ones convert,
// so a token holding others stops the path where it stands.
bool isNumeric(std::int32_t c) {
  if (c < 0) return false;
  if (c < 0x80) return c >= '0' && c <= '9';
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO: return true;
    default: return false;
  }
}

// Nothing when a character can begin no token.
std::optional<std::vector<Token>> tokenize(std::string_view text) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    const Scalar s = scalarAt(text, i);
    if (s.code == ',' || isSpace(s.code)) {
      i += s.size;
      continue;
    }
    // e and E are left to the number scan, since they mark exponents: "2e3" must stay one token.
    if (isLetter(s.code) && s.code != 'e' && s.code != 'E') {
      tokens.push_back({true, static_cast<char32_t>(s.code), {}});
      i += s.size;
      continue;
    }
    const std::size_t start = i;
    if (text[i] == '-' || text[i] == '+') ++i;
    bool point = false;
    // Numbers may touch: a second point, or a sign that does not follow e, ends the token, so
    // "1.5.5-2" splits into 1.5, .5 and -2.
    while (i < text.size()) {
      const char c = text[i];
      if (c == '.' && !point) {
        point = true;
        ++i;
      } else if (c == 'e' || c == 'E') {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      } else {
        const Scalar n = scalarAt(text, i);
        if (!isNumeric(n.code)) break;
        i += n.size;
      }
    }
    // Nothing was consumed, so going on would loop forever on this character.
    if (i == start) return std::nullopt;
    tokens.push_back({false, 0, text.substr(start, i - start)});
  }
  return tokens;
}

class Interpreter {
 public:
  explicit Interpreter(const std::vector<Token>& tokens) : tokens_(tokens) {}

  // Each turn consumes a command letter or, through step(), at least one number, so the loop ends.
  Path run() {
    char32_t command = 0;
    while (next_ < tokens_.size()) {
      const Token& token = tokens_[next_];
      if (token.command) {
        command = token.letter;
        ++next_;
        if (command == 'Z' || command == 'z') {
          path_.close();
          // Drawing after a close starts from the subpath's first point, so a relative command
          // counts from there.
          current_ = start_;
          continue;
        }
      } else if (command == 0 || command == 'Z' || command == 'z') {
        break;  // a number with no command to repeat
      }
      if (!step(command)) break;
      // Further number pairs after a move-to are lines: "M0 0 10 0" moves to (0, 0), then draws to
      // (10, 0).
      if (command == 'M') command = 'L';
      if (command == 'm') command = 'l';
    }
    return std::move(path_);
  }

 private:
  // One whole command with its numbers, or false (and nothing drawn) when it
  // is unknown, cut short, has a bad number or draws before any move-to.
  bool step(char32_t command) {
    const bool relative = command >= 'a' && command <= 'z';
    const char32_t upper = relative ? command - ('a' - 'A') : command;
    // Copied before current_ changes, so all points of a relative C or Q count from where the
    // command began, not from each other. Absolute commands add zero: after "M10 10", "l5 0" and
    // "L15 10" both end at (15, 10).
    const Point base = relative ? current_ : Point{};
    double v[6];
    auto read = [&](int count) {
      for (int i = 0; i < count; ++i) {
        auto n = number();
        if (!n) return false;
        v[i] = *n;
      }
      return true;
    };
    if (upper != 'M' && upper != 'L' && upper != 'H' && upper != 'V' && upper != 'C' && upper != 'Q') return false;
    if (upper != 'M' && path_.empty()) return false;
    switch (upper) {
      case 'M':
        if (!read(2)) return false;
        current_ = {base.x + v[0], base.y + v[1]};
        start_ = current_;
        path_.moveTo(current_);
        return true;
      case 'L':
        if (!read(2)) return false;
        current_ = {base.x + v[0], base.y + v[1]};
        path_.lineTo(current_);
        return true;
      case 'H':
        if (!read(1)) return false;
        // Takes y from current_, because base.y is 0 for an absolute H.
        current_ = {base.x + v[0], current_.y};
        path_.lineTo(current_);
        return true;
      case 'V':
        if (!read(1)) return false;
        current_ = {current_.x, base.y + v[0]};
        path_.lineTo(current_);
        return true;
      case 'C':
        if (!read(6)) return false;
        path_.cubicTo({base.x + v[0], base.y + v[1]}, {base.x + v[2], base.y + v[3]},
                      {base.x + v[4], base.y + v[5]});
        current_ = {base.x + v[4], base.y + v[5]};
        return true;
      case 'Q':
        if (!read(4)) return false;
        path_.quadTo({base.x + v[0], base.y + v[1]}, {base.x + v[2], base.y + v[3]});
        current_ = {base.x + v[2], base.y + v[3]};
        return true;
      default: return false;
    }
  }

  // A command token or a refused number is not consumed. The range test applies to the number as
  // written, before a relative base is added.
  std::optional<double> number() {
    if (next_ >= tokens_.size() || tokens_[next_].command) return std::nullopt;
    auto value = decimal::parse(tokens_[next_].text);
    if (!value || std::abs(*value) > coordinateLimit) return std::nullopt;
    ++next_;
    return value;
  }

  const std::vector<Token>& tokens_;
  std::size_t next_ = 0;
  Path path_;
  Point current_;
  Point start_;
};

}  // namespace

std::optional<Path> parse(std::string_view text) {
  if (text.size() > maxBytes) return std::nullopt;
  auto tokens = tokenize(text);
  if (!tokens) return std::nullopt;
  return Interpreter(*tokens).run();
}

}  // namespace zorla::IxaPath
