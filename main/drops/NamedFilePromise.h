#pragma once
// The file a page drag offers, named by the page: it wraps the web view's
// own source of the file, keeps the web view's extension (it matches the
// bytes) and takes the base name the page proposes.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/ports/DragDrop.h"
#include "projectmodel/Result.h"

namespace zorla {

class NamedFilePromise {
 public:
  // Longest accepted base name, in UTF-8 bytes.
  static constexpr std::size_t kMaxNameBytes = 200;

  explicit NamedFilePromise(std::shared_ptr<FilePromiseSource> original) : original_(std::move(original)) {}

  // Takes the last path component of `proposed` without its extension,
  // trimmed of white space and line breaks; keeps the earlier name when that
  // is empty, longer than kMaxNameBytes, begins with "." or holds a NUL.
  void rename(std::string_view proposed);
  const std::optional<std::string>& name() const { return name_; }

  // The page is asked for a name: until settle(), whenSettled holds its
  // tasks, so no file is made under the web view's guess while the answer
  // is on its way.
  void awaitName() { awaiting_ = true; }
  // The page answered (whatever it said) or the wait is over: the held
  // tasks run, in order, once.
  void settle();
  bool settled() const { return !awaiting_; }
  // Runs `task` now when settled, else at settle().
  void whenSettled(std::function<void()> task);

  // The web view's name for `type`, with the page's base name when one was
  // accepted.
  std::string fileName(std::string_view type) const;
  // Where the file for `type` goes in `folder`: always directly inside it;
  // an error when the name would reach anywhere else.
  Result<std::filesystem::path> pathIn(const std::filesystem::path& folder, std::string_view type) const;
  // The web view writes the file.
  void write(const std::filesystem::path& path, FilePromiseSource::WriteCompletion completion) const;

  // The web view's own name for a dragged image: the URL's last path
  // component when it has an extension, else "Unknown" with the extension
  // of `type`.
  static std::string webName(std::string_view url, std::string_view type);
  // "png" for "image/png", "jpg" for "image/jpeg", "svg" for "image/svg+xml".
  static std::string extensionFor(std::string_view type);

 private:
  std::shared_ptr<FilePromiseSource> original_;
  std::optional<std::string> name_;
  bool awaiting_ = false;
  std::vector<std::function<void()>> waiting_;
};

}  // namespace zorla
