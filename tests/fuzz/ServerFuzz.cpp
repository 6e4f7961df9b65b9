// Request heads and request paths as a local client could send them: the
// parser must never crash, whatever it lets through must resolve to a file
// strictly inside the served folder, and only the server's own address may
// pass as its host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/server/HttpRequest.h"
#include "projectmodel/Utf8.h"

namespace {

using namespace zorla::http;

void require(bool condition) {
  if (!condition) std::abort();
}

void checkResolved(std::string_view root, std::string_view path) {
  std::optional<std::string> relative = resolvePath(root, path);
  if (!relative) return;
  require(!relative->empty() && relative->front() != '/' && relative->back() != '/');
  // Every segment is a plain name: nothing can climb out at open time.
  std::size_t start = 0;
  while (start <= relative->size()) {
    std::size_t slash = relative->find('/', start);
    if (slash == std::string::npos) slash = relative->size();
    std::string_view segment(relative->data() + start, slash - start);
    require(!segment.empty() && segment != "." && segment != "..");
    start = slash + 1;
  }
  std::string full(root);
  if (full.back() != '/') full.push_back('/');
  full += *relative;
  require(standardize(full) == full);
  require(!contentType(*relative).empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  HeadParse parsed = parseHead(bytes);
  if (size > kMaxHeadBytes) require(parsed.outcome == HeadParse::Outcome::refuse);
  if (parsed.outcome == HeadParse::Outcome::request) {
    const std::string& path = parsed.request.path;
    require(path.find('\0') == std::string::npos && path.find('\\') == std::string::npos);
    require(zorla::utf8::isValid(path));
    checkResolved("/srv/editor", path);
    checkResolved("/", path);
    // A Host header names one authority, read whole from its own line.
    if (const std::optional<std::string>& host = parsed.request.host) {
      require(host->find_first_of("\r\n") == std::string::npos);
      require(host->empty() || (host->front() != ' ' && host->back() != ' '));
      require(!(isForServer(parsed.request, 51981) && isForServer(parsed.request, 40000)));
      if (isForServer(parsed.request, 51981)) require(*host == "127.0.0.1:51981");
    } else {
      require(isForServer(parsed.request, 51981));
    }
  }

  // The resolver and decoder on raw input, as if any bytes had got through.
  checkResolved("/srv/editor", bytes);
  if (std::optional<std::string> decoded = percentDecode(bytes)) {
    require(decoded->size() <= bytes.size() && zorla::utf8::isValid(*decoded));
  }
  return 0;
}
