#include "main/server/HttpRequest.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <vector>

#include "projectmodel/Utf8.h"

namespace zorla::http {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits at runs of spaces; empty pieces never appear. Stops once there are
// more pieces than a request line may have.
std::vector<std::string_view> splitSpaces(std::string_view line, std::size_t atMost) {
  std::vector<std::string_view> pieces;
  std::size_t i = 0;
  while (i < line.size() && pieces.size() <= atMost) {
    while (i < line.size() && line[i] == ' ') ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ') ++i;
    if (i > start) pieces.push_back(line.substr(start, i - start));
  }
  return pieces;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// Reads the Host header from the header lines (the head after its request
// line, without the blank line). False when the head must be refused.
bool readHost(std::string_view lines, std::optional<std::string>& host) {
  bool afterHost = false;
  while (!lines.empty()) {
    std::size_t end = lines.find("\r\n");
    std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 2);
    // A folded line continues the one before it; joined to Host it would
    // name a host this reading never saw.
    if (afterHost && !line.empty() && isBlank(line.front())) return false;
    afterHost = false;
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    if (!equalsIgnoringAsciiCase(trimBlanks(name), "host")) continue;
    if (name.size() != 4 || host) return false;
    std::string_view value = trimBlanks(line.substr(colon + 1));
    // A bare CR or LF, or any other control, would end the line for some
    // readers and not for others.
    if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
      return false;
    }
    host = std::string(value);
    afterHost = true;
  }
  return true;
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Opens one component at a time below the root, refusing symbolic links at
// every step, so no link can carry the walk anywhere.
int openByWalk(int rootFd, const std::string& relative) {
  Fd dir(::dup(rootFd));
  if (dir.fd < 0) return -1;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = relative.find('/', start);
    std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part.empty() || part == "." || part == "..") {
      errno = EINVAL;
      return -1;
    }
    if (slash == std::string::npos) {
      return ::openat(dir.fd, part.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    }
    int next = ::openat(dir.fd, part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (next < 0) return -1;
    ::close(dir.release());
    dir.fd = next;
    start = slash + 1;
  }
}

int openByKernel(int rootFd, const std::string& relative, bool& unsupported) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Links may move around inside the folder but never out of it; absolute
  // links and /proc magic links are refused outright.
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  long fd;
  do {
    fd = ::syscall(SYS_openat2, rootFd, relative.c_str(), &how, sizeof how);
  } while (fd < 0 && errno == EAGAIN);
  // Old kernels lack openat2; some container filters answer EPERM for it.
  unsupported = fd < 0 && (errno == ENOSYS || errno == EPERM);
  return static_cast<int>(fd);
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = hexValue(text[i + 1]);
    int lo = hexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  if (!utf8::isValid(out)) return std::nullopt;
  return out;
}

std::string decodeTarget(std::string_view target) {
  std::size_t query = target.find('?');
  if (query != std::string_view::npos) target = target.substr(0, query);
  return percentDecode(target).value_or(std::string());
}

HeadParse parseHead(std::string_view received) {
  HeadParse result;
  if (received.size() > kMaxHeadBytes) {
    result.outcome = HeadParse::Outcome::refuse;
    return result;
  }
  // A head that is not yet valid UTF-8 may still be arriving (a scalar cut
  // between two reads), so it waits like an unfinished one.
  if (received.find("\r\n\r\n") == std::string_view::npos || !utf8::isValid(received)) return result;

  std::size_t lineEnd = received.find("\r\n");
  std::string_view line = received.substr(0, lineEnd);
  std::vector<std::string_view> pieces = splitSpaces(line, 3);
  result.outcome = HeadParse::Outcome::refuse;
  if (pieces.size() != 3) return result;
  if (pieces[0] == "GET") {
    result.request.method = Method::get;
  } else if (pieces[0] == "HEAD") {
    result.request.method = Method::head;
  } else {
    return result;
  }
  std::string path = decodeTarget(pieces[1]);
  if (path.find('\0') != std::string::npos || path.find('\\') != std::string::npos) return result;
  std::size_t headEnd = received.find("\r\n\r\n");
  std::string_view lines = headEnd == lineEnd ? std::string_view() : received.substr(lineEnd + 2, headEnd - lineEnd - 2);
  if (!readHost(lines, result.request.host)) return result;
  result.outcome = HeadParse::Outcome::request;
  result.request.path = std::move(path);
  return result;
}

bool isForServer(const Request& request, std::uint16_t port) {
  if (!request.host) return true;
  // Only the address the application itself loads from: the server listens
  // on nothing else, so any other name reached it by rebinding or by mistake.
  return equalsIgnoringAsciiCase(*request.host, "127.0.0.1:" + std::to_string(port));
}

std::string standardize(std::string_view absolutePath) {
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < absolutePath.size()) {
    std::size_t slash = absolutePath.find('/', i);
    if (slash == std::string_view::npos) slash = absolutePath.size();
    std::string_view part = absolutePath.substr(i, slash - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = slash + 1;
  }
  if (parts.empty()) return std::string(1, '/');
  std::string out;
  for (std::string_view part : parts) {
    out.push_back('/');
    out.append(part);
  }
  return out;
}

std::optional<std::string> resolvePath(std::string_view root, std::string_view decodedPath) {
  std::string_view relative = decodedPath == "/" ? std::string_view("index.html")
                              : decodedPath.empty() ? decodedPath
                                                    : decodedPath.substr(1);
  std::string joined(root);
  joined.push_back('/');
  joined.append(relative);
  std::string candidate = standardize(joined);
  std::string prefix(root);
  if (prefix.empty() || prefix.back() != '/') prefix.push_back('/');
  // standardize leaves no trailing slash, so the root itself never passes.
  if (!startsWith(candidate, prefix) || candidate.size() == prefix.size()) return std::nullopt;
  return candidate.substr(prefix.size());
}

std::string_view contentType(std::string_view path) {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  // A leading dot names a hidden file, not an extension.
  std::string_view extension = dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
  struct Entry {
    std::string_view extension;
    std::string_view type;
  };
  static constexpr Entry kTable[] = {
      {"html", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json"},
      {"svg", "image/svg+xml"},
      {"png", "image/png"},
      {"ttf", "font/ttf"},
      {"woff2", "font/woff2"},
      {"zip", "application/zip"},
  };
  for (const Entry& entry : kTable) {
    if (entry.extension == extension) return entry.type;
  }
  return "application/octet-stream";
}

std::string responseHead(bool found, std::string_view type, std::uint64_t contentLength, std::string_view relative) {
  std::string head = "HTTP/1.1 ";
  head.append(found ? "200 OK" : "404 Not Found");
  head.append("\r\nContent-Type: ");
  head.append(type);
  head.append("\r\nContent-Length: ");
  head.append(std::to_string(contentLength));
  head.append("\r\nX-Content-Type-Options: nosniff\r\n");
  if (relative.starts_with("sandbox/")) {
    head.append("Content-Security-Policy: ");
    head.append(kSandboxPolicy);
    head.append("\r\n");
  }
  head.append("Connection: close\r\n\r\n");
  return head;
}

Result<OpenedFile> openBeneath(const std::string& root, const std::string& relative, Resolver resolver) {
  Fd rootFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (rootFd.fd < 0) return Error::posix(errno);
  return openBeneath(rootFd.fd, relative, resolver);
}

Result<OpenedFile> openBeneath(int rootFd, const std::string& relative, Resolver resolver) {
  if (relative.empty() || relative.front() == '/') return Error::posix(EINVAL);
  int fd = -1;
  bool unsupported = resolver == Resolver::walk;
  if (resolver == Resolver::kernel) fd = openByKernel(rootFd, relative, unsupported);
  if (unsupported) fd = openByWalk(rootFd, relative);
  if (fd < 0) return Error::posix(errno);
  Fd file(fd);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) return Error::posix(errno);
  if (S_ISDIR(st.st_mode)) return Error::posix(EISDIR);
  if (!S_ISREG(st.st_mode)) return Error::posix(EINVAL);
  // Regular files ignore O_NONBLOCK; it only kept a FIFO from blocking the open.
  return OpenedFile{file.release(), static_cast<std::uint64_t>(st.st_size)};
}

}  // namespace zorla::http
