#pragma once
// Drags over a document window and drags that the page starts, as the
// application sees them. The platform's drop target asks takesDrop while a
// drag with files moves over the window and performDrop when one is
// released; its drag-out layer calls beginDraggingSession when the page
// starts a drag. All on the main thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projectmodel/Result.h"

namespace zorla {

class NamedFilePromise;

// The web view's own side of a file that a page drag can become: its name
// for the file and the writing of the bytes.
class FilePromiseSource {
 public:
  virtual ~FilePromiseSource() = default;
  using WriteCompletion = std::function<void(Result<void>)>;
  // The MIME type the file is written in.
  virtual std::string type() const = 0;
  // The web view's name for the file of MIME type `type`.
  virtual std::string fileName(std::string_view type) = 0;
  // Writes the file at `path` (created exclusively); `completion` runs once,
  // later, on the main queue.
  virtual void write(const std::filesystem::path& path, WriteCompletion completion) = 0;
};

// The items of a drag the page starts: the formats its content offers and
// the named file it also offers, when it carries an image, with that file's
// MIME type.
struct DraggingItems {
  std::vector<std::string> formats;
  std::shared_ptr<NamedFilePromise> promise;
  std::string fileType{};
};

// Where a drag's promised file goes: a private folder of its own.
struct OutgoingFile {
  std::shared_ptr<NamedFilePromise> promise;
  std::filesystem::path folder;
};

class DragDropDelegate {
 public:
  // The URIs of a drag's file list, in order: whether the window takes its
  // drop rather than leaving it to the web view.
  virtual bool takesDrop(const std::vector<std::string>& uris) = 0;
  // A taken drop released at (x, y) of the web view; false when the window
  // cannot take it any more.
  virtual bool performDrop(const std::vector<std::string>& uris, double x, double y) = 0;
  // The page starts a drag offering `formats`; `source` is its image as a
  // file, none when it carries no image. Returns the file to offer with it.
  virtual std::optional<OutgoingFile> beginDraggingSession(std::vector<std::string> formats,
                                                           std::shared_ptr<FilePromiseSource> source) = 0;

 protected:
  ~DragDropDelegate() = default;
};

}  // namespace zorla
