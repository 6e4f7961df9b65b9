#pragma once
// A self-test's window bound to a project file the way a save leaves it.
#include <filesystem>

namespace zorla {

class DocumentWindow;

// Binds the window to `file` the way a person's Save As would leave it: a
// changed copy of its session assigned back, so the change handling runs.
void bindToFile(DocumentWindow& window, const std::filesystem::path& file);

}  // namespace zorla
