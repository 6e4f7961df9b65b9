#pragma once
// The dictionary a new window's page receives when it asks how to start:
// always a "kind" ("new", "file", "fig" or "recovery") and the keys that kind
// carries. The page gives "explicitOpen" and "restoreActive" their meaning.
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/Json.h"

namespace zorla::Bootstrap {

// A new document started by one of the window commands.
json::Object newDocument(std::string_view command);
// A project file's complete text; explicitOpen is present (false) only when
// the window restores a session.
json::Object file(std::string_view raw, std::optional<bool> explicitOpen = std::nullopt);
// A ".fig" file to import: its name without extension and its bytes in base64.
json::Object fig(std::string_view name, std::string_view base64);
// Launch with nothing stored: the page restores its most recent local state.
json::Object restoreActive();
// Recover the page's local copy of one document.
json::Object recovery(std::string_view documentId, bool dirty);
// Unsaved project text handed over by a page.
json::Object recoveryRaw(std::string_view raw);
// What a window's page gets once it has been ready.
json::Object recovery();

// The "kind" of a bootstrap, or "" when it has none.
std::string_view kind(const json::Object& bootstrap);

}  // namespace zorla::Bootstrap
