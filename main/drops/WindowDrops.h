#pragma once
// Drag and drop of one document window: project drops open projects, other
// local files go to the page's import, and a drag the page starts offers its
// image as a file named by the page. Owned by its DocumentWindow; main
// thread only.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/delivery/ShareFolder.h"
#include "main/drops/DropsHost.h"
#include "main/drops/NamedFilePromise.h"
#include "main/ports/DragDrop.h"
#include "projectmodel/Json.h"

namespace zorla {

class WindowDrops final : public DragDropDelegate {
 public:
  static constexpr std::string_view kDropCall = "return await window.__studioNative('drop-files',drop);";
  static constexpr std::string_view kAssetNameCall = "return await window.__studioNative('drag-asset-name');";
  // The private folder of a drag's file, under the temporary folder.
  static constexpr std::string_view kFolderPrefix = ShareFolder::kDragPrefix;
  // How long a request for the drag's file waits for the page's name.
  static constexpr std::chrono::milliseconds kNameWait{3000};

  explicit WindowDrops(DropsHost& host) : host_(host) {}
  ~WindowDrops();
  WindowDrops(const WindowDrops&) = delete;
  WindowDrops& operator=(const WindowDrops&) = delete;

  // The file types File > Import offers: what a drop of local files imports.
  static const std::vector<std::string>& importExtensions();

  bool takesDrop(const std::vector<std::string>& uris) override;
  bool performDrop(const std::vector<std::string>& uris, double x, double y) override;
  std::optional<OutgoingFile> beginDraggingSession(std::vector<std::string> formats,
                                                   std::shared_ptr<FilePromiseSource> source) override;
  // The window closes: the last drag's folder goes.
  void close();
  // Shows the import panel as this window's sheet and hands the chosen files
  // to the page as a drop without a point (the page places them in the
  // middle of its view); `done` learns whether any were handed over (false:
  // cancelled or the window went away).
  void chooseImport(std::function<void(bool)> done);

  // Self-test seam: the next drag the page starts calls it with its items,
  // then it is cleared, whether or not it was set.
  std::function<void(const DraggingItems&)> smokeDragSession;
  // The latest drag's file; the next drag with an image replaces it.
  const std::shared_ptr<NamedFilePromise>& promise() const { return promise_; }
  const std::optional<std::filesystem::path>& folder() const { return folder_; }

 private:
  void removeFolder();
  // Gives a drop's payload to the page's import; a failure shows an alert.
  void handFiles(json::Object drop);

  DropsHost& host_;
  std::shared_ptr<NamedFilePromise> promise_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace zorla
