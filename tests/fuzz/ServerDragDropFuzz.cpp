// Dragged URIs come from any program and the dragged file's name from the
// page: any bytes give a project list of local paths that all end in a
// project extension, a page name that is short, unhidden and free of path
// separators and NULs, a web view name with an extension, and a file that
// lies directly in the drag's folder.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "main/drops/NamedFilePromise.h"
#include "main/drops/ProjectDrop.h"

using namespace zorla;

namespace {

class Source final : public FilePromiseSource {
 public:
  explicit Source(std::string name) : name_(std::move(name)) {}
  std::string fileName(std::string_view) override { return name_; }
  void write(const std::filesystem::path&, WriteCompletion completion) override { completion({}); }

 private:
  std::string name_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> uris;
  for (std::size_t start = 0; start <= text.size();) {
    const auto end = text.find('\n', start);
    uris.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  const auto projects = ProjectDrop::projects(uris);
  for (const auto& p : projects) {
    std::string s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s.empty() || s.front() != '/' || (!s.ends_with(".ixa") && !s.ends_with(".fig"))) std::abort();
    if (s.find('\0') != std::string::npos) std::abort();
  }
  if (projects.size() > ProjectDrop::localFiles(uris).size()) std::abort();

  NamedFilePromise promise(std::make_shared<Source>("Unknown.png"));
  // The web view's own name for a dragged URL, unnamed by the page.
  NamedFilePromise unnamed(std::make_shared<Source>(std::string(text)));
  promise.rename(text);
  if (const auto& name = promise.name()) {
    if (name->empty() || name->size() > NamedFilePromise::kMaxNameBytes || name->front() == '.') std::abort();
    if (name->find('/') != std::string::npos || name->find('\0') != std::string::npos) std::abort();
    if (promise.fileName("image/png") != *name + ".png") std::abort();
  }
  // Whatever the page and the web view answer, the file goes directly into
  // the drag's folder or is refused.
  const std::filesystem::path folder = "/tmp/drag";
  for (const auto* p : {&promise, &unnamed}) {
    if (auto path = p->pathIn(folder, "image/png"); path && (path->parent_path() != folder || path->filename() == ".." ||
                                                            path->filename() == ".")) {
      std::abort();
    }
  }

  const auto web = NamedFilePromise::webName(text, "image/png");
  if (web.empty() || web.find('/') != std::string::npos || web.find('\0') != std::string::npos) std::abort();
  if (web.rfind('.') == std::string::npos || web.rfind('.') == 0) std::abort();
  return 0;
}
