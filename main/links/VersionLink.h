#pragma once
// The version-link format: "zorla-version:" and the percent-encoded JSON
// text of [1, document id, snapshot id]. The page gives the snapshot id its
// meaning; the application only needs the document id to find the window.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorla::VersionLink {

inline constexpr std::string_view kScheme = "zorla-version";
inline constexpr std::size_t kMaxLinkBytes = 4096;
inline constexpr std::size_t kMaxDocumentIdBytes = 512;

// The document id of a valid link, else nothing.
std::optional<std::string> documentId(std::string_view link);

// The link to `snapshotId` of `documentId`; every byte but the ASCII letters
// and digits is percent-encoded.
std::string make(std::string_view documentId, std::string_view snapshotId);

// The URL schemes a desktop entry registers for: the "x-scheme-handler/"
// types of its MimeType key, in order, from the [Desktop Entry] group.
std::vector<std::string> entrySchemes(std::string_view desktopEntry);

}  // namespace zorla::VersionLink
