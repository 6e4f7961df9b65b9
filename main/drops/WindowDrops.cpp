/*
 * Routes drops onto a window and drags out of it. A drop is tried as projects first; otherwise its
 * local files are packed into a payload for the page, the way the import panel's files also
 * travel. When a drag starts, a temporary folder and a promise are made, the page is asked for a
 * name and the method returns without waiting; the answer or a timer settles the promise.
 */
#include "main/drops/WindowDrops.h"

#include <system_error>
#include <utility>

#include "main/clipboard/DroppedFiles.h"
#include "main/drops/ProjectDrop.h"
#include "main/ports/MainQueue.h"
#include "main/ports/Panels.h"
#include "main/ports/WebPort.h"

namespace zorla {

WindowDrops::~WindowDrops() { removeFolder(); }

bool WindowDrops::takesDrop(const std::vector<std::string>& uris) {
  if (host_.isClosed()) return false;
  return !ProjectDrop::projects(uris).empty() || !ProjectDrop::localFiles(uris).empty();
}

bool WindowDrops::performDrop(const std::vector<std::string>& uris, double x, double y) {
  if (host_.isClosed()) return false;
  auto projects = ProjectDrop::projects(uris);
  if (!projects.empty()) {
    // Each open reports its own failure; one that fails stops none after it.
    for (const auto& file : projects) (void)host_.openProject(file);
    return true;
  }
  auto files = ProjectDrop::localFiles(uris);
  if (files.empty()) return false;
  handFiles(DroppedFiles::payload(files, x, y));
  return true;
}

void WindowDrops::handFiles(json::Object drop) {
  host_.web().callAsync(kDropCall, json::Object{{"drop", std::move(drop)}},
                        [this, alive = host_.lifetime()](PageResult result) {
                          // The lock must come first: `this` may be gone together with the window,
                          // so host_ is read only once the window is held.
                          auto window = alive.lock();
                          if (!window || host_.isClosed() || result) return;
                          host_.showError("Unable to import the dropped files", result.error());
                        });
}

const std::vector<std::string>& WindowDrops::importExtensions() {
  static const std::vector<std::string> extensions{"png", "jpg",  "jpeg", "gif",  "webp",  "svg",
                                                   "pdf", "sketch", "tif", "tiff", "heic"};
  return extensions;
}

void WindowDrops::chooseImport(std::function<void(bool)> done) {
  if (host_.isClosed()) return done(false);
  host_.panels().beginOpenPanel(
      &host_.window(), OpenPanelRequest{true, importExtensions()},
      [this, alive = host_.lifetime(), done = std::move(done)](PanelAnswer answer) {
        auto window = alive.lock();
        // Cancelling, an empty choice and a window that went away all end in done(false);
        // done(true) says that the files were handed over, not that the page imported them.
        if (!window || host_.isClosed() || !answer.ok || answer.files.empty()) return done(false);
        auto drop = DroppedFiles::payload(answer.files, 0, 0);
        drop.erase("x");
        drop.erase("y");
        handFiles(std::move(drop));
        done(true);
      });
}

std::optional<OutgoingFile> WindowDrops::beginDraggingSession(std::vector<std::string> formats,
                                                              std::shared_ptr<FilePromiseSource> source) {
  std::optional<OutgoingFile> outgoing;
  // Read before `source` is moved into the promise, since the seam below still needs the type.
  std::string fileType = source ? source->type() : std::string();
  if (source && !host_.isClosed()) {
    // The earlier drag's folder goes before a new one is made, so this window has at most one; a
    // drag without a source leaves it in place.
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
      // Held weakly, so a late answer or the timer does not keep a replaced drag's promise alive.
      std::weak_ptr<NamedFilePromise> weak = promise_;
      // Marked as waiting before the question is sent, so even an immediate answer finds something
      // to settle.
      promise_->awaitName();
      host_.web().callAsync(kAssetNameCall, {}, [weak](PageResult result) {
        auto promise = weak.lock();
        if (!promise) return;
        // The name is set before settle(), so the held tasks already see it; an error or an answer
        // that is no string still settles.
        if (result && *result && (*result)->is_string()) promise->rename(std::string_view((*result)->as_string()));
        promise->settle();
      });
      // A page that never answers leaves the web view's name, but only after
      // it had its chance.
      host_.queue().after(kNameWait, [weak] {
        if (auto promise = weak.lock()) promise->settle();
      });
    }
  }
  // Emptied before the call, so a seam that installs a new one from inside does not lose it.
  if (auto seam = std::exchange(smokeDragSession, nullptr)) {
    seam(outgoing ? DraggingItems{std::move(formats), outgoing->promise, std::move(fileType)}
                  : DraggingItems{std::move(formats), nullptr});
  }
  return outgoing;
}

void WindowDrops::close() { removeFolder(); }

void WindowDrops::removeFolder() {
  // Clearing folder_ afterwards makes a second call do nothing, as when close() is followed by the
  // destructor.
  if (folder_) ShareFolder::remove(*folder_);
  folder_.reset();
}

}  // namespace zorla
