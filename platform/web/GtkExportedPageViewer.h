#pragma once
// Exported pages opened from disk on WebKitGTK: each in a web view of its own
// web context (the editor's default context carries our web-process extension
// and has started its processes, and a context's sandbox paths must be set
// before its first process) with its own ephemeral network session, no user
// content at all, in a 900 x 700 window shown behind the others.
#include "main/ports/ExportedPageViewer.h"
#include "main/ports/MainQueue.h"

namespace zorla {

class GtkExportedPageViewer final : public ExportedPageViewer {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 700;

  explicit GtkExportedPageViewer(MainQueue& queue) : queue_(queue) {}

  std::unique_ptr<ExportedPage> open(const std::filesystem::path& file, const std::filesystem::path& root) override;

 private:
  MainQueue& queue_;
};

}  // namespace zorla
