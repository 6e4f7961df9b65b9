#include "main/drops/NamedFilePromise.h"

#include <utility>

#include "main/server/HttpRequest.h"
#include "projectmodel/Utf8.h"

namespace zorla {

namespace {

// White space and line breaks as a desktop's text trimming knows them.
bool isBlank(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty()) {
    auto d = utf8::decode(text);
    if (!d.valid || !isBlank(d.scalar)) break;
    text.remove_prefix(d.length);
  }
  while (!text.empty()) {
    // The last scalar starts at the last byte that is not a continuation.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    auto d = utf8::decode(text.substr(start));
    if (!d.valid || d.length != text.size() - start || !isBlank(d.scalar)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// A path of separators alone has no last component: it names no file.
std::string_view lastComponent(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A leading dot starts a hidden name, not an extension.
std::string_view withoutExtension(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string_view extensionOf(std::string_view name) {
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

void NamedFilePromise::rename(std::string_view proposed) {
  std::string_view name = trimmed(withoutExtension(lastComponent(proposed)));
  if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.' ||
      name.find('\0') != std::string_view::npos) {
    return;
  }
  name_ = std::string(name);
}

void NamedFilePromise::settle() {
  awaiting_ = false;
  // A task may ask again (another request for the file); it runs at once then.
  for (auto& task : std::exchange(waiting_, {})) task();
}

void NamedFilePromise::whenSettled(std::function<void()> task) {
  if (!awaiting_) return task();
  waiting_.push_back(std::move(task));
}

std::string NamedFilePromise::fileName(std::string_view type) const {
  std::string original = original_ ? original_->fileName(type) : std::string();
  if (!name_) return original;
  const auto ext = extensionOf(original);
  return ext.empty() ? *name_ : *name_ + "." + std::string(ext);
}

Result<std::filesystem::path> NamedFilePromise::pathIn(const std::filesystem::path& folder,
                                                       std::string_view type) const {
  const std::string name = fileName(type);
  const std::filesystem::path path = folder / name;
  // Whoever named it, the file is made in the drag's own folder and nowhere else.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
      name.find('\0') != std::string::npos || path.parent_path() != (folder / "").parent_path()) {
    return Error::own("The dragged file has no usable name.", 4);
  }
  return path;
}

void NamedFilePromise::write(const std::filesystem::path& path, FilePromiseSource::WriteCompletion completion) const {
  if (original_) original_->write(path, std::move(completion));
}

std::string NamedFilePromise::extensionFor(std::string_view type) {
  if (type == "image/jpeg") return "jpg";
  if (type == "image/svg+xml") return "svg";
  const auto slash = type.find('/');
  std::string_view sub = slash == std::string_view::npos ? type : type.substr(slash + 1);
  sub = sub.substr(0, sub.find_first_of("+;"));
  return std::string(sub);
}

std::string NamedFilePromise::webName(std::string_view url, std::string_view type) {
  const std::string fallback = "Unknown." + extensionFor(type);
  // A data: URL carries the image itself, no name.
  if (url.size() >= 5 && url.substr(0, 5) == "data:") return fallback;
  url = url.substr(0, url.find_first_of("?#"));
  auto decoded = http::percentDecode(lastComponent(url));
  if (!decoded || decoded->empty() || decoded->size() > 255 || decoded->find('\0') != std::string::npos ||
      decoded->find('/') != std::string::npos || !utf8::isValid(*decoded) || extensionOf(*decoded).empty()) {
    return fallback;
  }
  return *decoded;
}

}  // namespace zorla
