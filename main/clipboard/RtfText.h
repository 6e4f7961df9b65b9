#pragma once
// The plain characters of an RTF document, as a paste of rich text gives
// them: text of the body only (font tables, style sheets, pictures and other
// destinations are skipped), paragraph and line breaks as line feeds, tabs,
// Unicode escapes and bytes in the document's ANSI code page (1252 unless it
// says otherwise). No formatting.
#include <string>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::RtfText {

// Deeper nesting than this is refused rather than followed.
inline constexpr int maxDepth = 1000;

// Fails with the clipboard's "invalid content" error (code 7) when the text
// does not start "{\rtf" or nests groups deeper than maxDepth.
Result<std::string> plainText(std::string_view rtf);

}  // namespace zorla::RtfText
