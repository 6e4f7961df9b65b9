#pragma once
// The share picker's own "Copy": the shared file goes on the clipboard as a
// file manager puts a copied file there, so that pasting into a file manager
// or a mail makes a copy of it.
#include <filesystem>
#include <string>
#include <string_view>

#include "main/ports/Pasteboard.h"

namespace zorla::SharedFileCopy {

inline constexpr std::string_view kServiceId = "zorla-copy";
inline constexpr std::string_view kTitle = "Copy";

// "file://" and the absolute path, every byte but unreserved ones and "/"
// percent-encoded.
std::string fileUri(const std::filesystem::path& file);

// One item: the URI list and GNOME's copied-files list naming `file`.
PasteboardItem item(const std::filesystem::path& file);

}  // namespace zorla::SharedFileCopy
