#pragma once
// Local files dropped on the page: read bounded and described for the
// page's import, since the web view hands a page no files of a drop from
// another program. Files pasted are described the same way.
#include <cstddef>
#include <filesystem>
#include <vector>

#include "projectmodel/Json.h"

namespace zorla::DroppedFiles {

// What one drop hands the page at most: more files, or bytes past the total,
// arrive as entries with an error instead of data.
inline constexpr std::size_t kMaxFiles = 20;
inline constexpr std::size_t kMaxFileBytes = 15'000'000;
inline constexpr std::size_t kMaxTotalBytes = 60'000'000;

// {"files":[{name,type,data} or {name,type,error}], "x", "y"}: each file's
// name, its MIME type (images by their content, otherwise by extension),
// its bytes in Base64, and the drop point in the page's coordinates. TIFF
// and HEIC images, which the page cannot draw, come as PNG.
json::Object payload(const std::vector<std::filesystem::path>& files, double x, double y);

}  // namespace zorla::DroppedFiles
