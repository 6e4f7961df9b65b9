#include "main/drops/WindowDrops.h"

#include <system_error>
#include <utility>

#include "main/delivery/ShareFolder.h"
#include "main/drops/DroppedFiles.h"
#include "main/drops/ProjectDrop.h"
#include "main/ports/Panels.h"
#include "main/studio/Studio.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

WindowDrops::~WindowDrops() { removeFolder(); }

bool WindowDrops::takesDrop(const std::vector<std::string>& uris) {
  if (owner_.isClosed()) return false;
  return !ProjectDrop::projects(uris).empty() || !ProjectDrop::localFiles(uris).empty();
}

bool WindowDrops::performDrop(const std::vector<std::string>& uris, double x, double y) {
  if (owner_.isClosed()) return false;
  auto projects = ProjectDrop::projects(uris);
  if (!projects.empty()) {
    // Each open reports its own failure; one that fails stops none after it.
    WindowHost& studio = owner_.host();
    for (const auto& file : projects) (void)studio.openURL(file);
    return true;
  }
  auto files = ProjectDrop::localFiles(uris);
  if (files.empty()) return false;
  handFiles(DroppedFiles::payload(files, x, y));
  return true;
}

void WindowDrops::handFiles(json::Object drop) {
  std::weak_ptr<DocumentWindow> weak = owner_.weak_from_this();
  owner_.web().callAsync(kDropCall, json::Object{{"drop", std::move(drop)}},
                         [weak](PageResult result) {
                           auto window = weak.lock();
                           if (!window || window->isClosed() || result) return;
                           window->host().showError("Unable to import the dropped files", result.error(),
                                                      window.get());
                         });
}

const std::vector<std::string>& WindowDrops::importExtensions() {
  static const std::vector<std::string> extensions{"png", "jpg",  "jpeg", "gif",  "webp",  "svg",
                                                   "pdf", "sketch", "tif", "tiff", "heic"};
  return extensions;
}

void WindowDrops::chooseImport(std::function<void(bool)> done) {
  if (owner_.isClosed()) return done(false);
  std::weak_ptr<DocumentWindow> weak = owner_.weak_from_this();
  owner_.host().services().panels.beginOpenPanel(
      &owner_.window(), OpenPanelRequest{true, importExtensions()}, [weak, done = std::move(done)](PanelAnswer answer) {
        auto window = weak.lock();
        if (!window || window->isClosed() || !answer.ok || answer.files.empty()) return done(false);
        auto drop = DroppedFiles::payload(answer.files, 0, 0);
        drop.erase("x");
        drop.erase("y");
        window->drops().handFiles(std::move(drop));
        done(true);
      });
}

std::optional<OutgoingFile> WindowDrops::beginDraggingSession(std::vector<std::string> formats,
                                                              std::shared_ptr<FilePromiseSource> source) {
  std::optional<OutgoingFile> outgoing;
  std::string fileType = source ? source->type() : std::string();
  if (source && !owner_.isClosed()) {
    removeFolder();
    std::error_code ec;
    auto root = std::filesystem::temp_directory_path(ec);
    auto folder = ec ? Result<std::filesystem::path>(Error::posix(ec.value()))
                     : ShareFolder::create(root, kFolderPrefix);
    // Without a folder of its own the drag goes on with the web view's
    // content alone.
    if (folder) {
      folder_ = *folder;
      promise_ = std::make_shared<NamedFilePromise>(std::move(source));
      outgoing = OutgoingFile{promise_, *folder_};
      std::weak_ptr<NamedFilePromise> weak = promise_;
      promise_->awaitName();
      owner_.web().callAsync(kAssetNameCall, {}, [weak](PageResult result) {
        auto promise = weak.lock();
        if (!promise) return;
        if (result && *result && (*result)->is_string()) promise->rename(std::string_view((*result)->as_string()));
        promise->settle();
      });
      // A page that never answers leaves the web view's name, but only after
      // it had its chance.
      owner_.host().queue().after(kNameWait, [weak] {
        if (auto promise = weak.lock()) promise->settle();
      });
    }
  }
  if (auto seam = std::exchange(smokeDragSession, nullptr)) {
    seam(outgoing ? DraggingItems{std::move(formats), outgoing->promise, std::move(fileType)}
                  : DraggingItems{std::move(formats), nullptr});
  }
  return outgoing;
}

void WindowDrops::close() { removeFolder(); }

void WindowDrops::removeFolder() {
  if (folder_) ShareFolder::remove(*folder_);
  folder_.reset();
}

}  // namespace zorla
