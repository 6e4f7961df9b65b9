/*
 * Names one file in two clipboard formats that share the same encoded URI but differ in their
 * framing.
 */
#include "main/delivery/SharedFileCopy.h"

#include "main/clipboard/NodePasteboard.h"

namespace zorla::SharedFileCopy {

std::string fileUri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Unsigned, so a byte above 0x7F shifts to an index from 8 to 15 rather than a negative one; a
  // space, 0x20, becomes "%20".
  for (unsigned char c : file.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  return uri;
}

PasteboardItem item(const std::filesystem::path& file) {
  const std::string uri = fileUri(file);
  return PasteboardItem{{std::string(NodePasteboard::uriList), uri + "\r\n"},
                        {std::string(NodePasteboard::copiedFiles), "copy\n" + uri}};
}

}  // namespace zorla::SharedFileCopy
