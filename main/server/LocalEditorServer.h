#pragma once
// The application's editor server: LocalServer on 127.0.0.1:51981.
#include "main/ports/EditorServer.h"

namespace zorla {

// Fails when `root` holds no index.html (a build or install without the
// editor bundle), so launch can say so instead of showing "Not found".
Result<std::unique_ptr<EditorServer>> makeLocalEditorServer(const std::filesystem::path& root);

// What launch reports when the editor bundle is not there.
Error missingEditorBundle();

}  // namespace zorla
