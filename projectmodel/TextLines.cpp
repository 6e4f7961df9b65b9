/*
 * Breaks a text node into lines by counting characters against an estimated glyph width, without
 * measuring a font. lines() cleans the node's text and passes it to wrap() with the node's clamped
 * font size and wrap width. drawnHeight() then multiplies the number of lines by the line height.
 */
#include "projectmodel/TextLines.h"

#include <algorithm>
#include <cmath>

#include "projectmodel/IxaProject.h"
#include "projectmodel/Utf8.h"

namespace zorla::textlines {

namespace {

std::size_t utf16Length(std::string_view text) {
  std::size_t n = 0;
  // Scalars above U+FFFF take a surrogate pair in UTF-16 and so count as two.
  utf8::forEachScalar(text, [&](char32_t c) { n += c > 0xFFFF ? 2 : 1; });
  return n;
}

// Splits at every occurrence of `separator`, keeping empty pieces.
template <typename F>
void forEachPiece(std::string_view text, char separator, F&& f) {
  for (;;) {
    const std::size_t at = text.find(separator);
    f(text.substr(0, at));
    if (at == std::string_view::npos) return;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::vector<std::string> wrap(std::string_view text, double size, double width) {
  // Width 100 at size 16 gives floor(100 / 8.96) = 11 characters. Infinity makes the length test
  // below never succeed, which turns wrapping off.
  const double perLineReal = width > 0 ? std::floor(width / (size * glyphWidth)) : INFINITY;
  const double perLine = std::max(1.0, perLineReal);
  std::vector<std::string> lines;
  // Paragraphs end at CR LF, CR or LF.
  std::size_t start = 0;
  const auto paragraph = [&](std::string_view p) {
    std::string line;
    std::size_t lineLength = 0;
    forEachPiece(p, ' ', [&](std::string_view word) {
      const std::size_t wordLength = utf16Length(word);
      // The extra 1 is the joining space. With 11 per line, "hello brave" fits exactly and "world"
      // would make 17, so it starts a new line.
      const std::size_t candidate = line.empty() ? wordLength : lineLength + 1 + wordLength;
      // A word longer than the limit is never split: on an empty line it is accepted whole.
      if (static_cast<double>(candidate) > perLine && !line.empty()) {
        lines.push_back(std::move(line));
        line.assign(word);
        lineLength = wordLength;
      } else {
        if (!line.empty()) line += ' ';
        line += word;
        lineLength = candidate;
      }
    });
    lines.push_back(std::move(line));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    paragraph(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise add an empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // The text after the last break is a paragraph even when empty, so "a" followed by LF gives two
  // lines.
  paragraph(text.substr(start));
  return lines;
}

double fontSize(const IxaNode& node) {
  return std::clamp(node.number("fontSize").value_or(16), minFontSize, maxFontSize);
}

double lineHeight(const IxaNode& node, double size) {
  if (const auto px = node.number("lineHeightPx"); px && *px > 0) return *px;
  return size * node.number("lineHeight").value_or(1.2);
}

double wrapWidth(const IxaNode& node) {
  return json::stringMember(node.raw, "textResize") == "auto-width" ? 0 : node.width;
}

std::vector<std::string> lines(const IxaNode& node) {
  const auto raw = json::stringMember(node.raw, "text");
  if (!raw || raw->empty()) return {};
  const std::string text = IxaProject::clean(*raw, maxScalars);
  if (text.empty()) return {};
  return wrap(text, fontSize(node), wrapWidth(node));
}

double drawnHeight(const IxaNode& node) {
  if (node.type != "text") return node.height;
  const std::size_t count = lines(node).size();
  // Three lines at size 16 and factor 1.2 need 57.6, which replaces a node height of 40 but not
  // one of 80.
  return std::max(node.height, static_cast<double>(count) * lineHeight(node, fontSize(node)));
}

}  // namespace zorla::textlines
