#pragma once
// The application's editor server: LocalServer on 127.0.0.1:51981.
#include "main/ports/EditorServer.h"

namespace zorla {

Result<std::unique_ptr<EditorServer>> makeLocalEditorServer(const std::filesystem::path& root);

}  // namespace zorla
