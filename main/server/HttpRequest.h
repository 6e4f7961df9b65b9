#pragma once
// The pieces of the loopback file server that need no socket: reading a
// request head, decoding its target, mapping it to a file under the served
// folder, choosing the Content-Type and writing the response head. Everything
// here except openBeneath is a pure function of its arguments.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "projectmodel/Result.h"

namespace zorla::http {

// A head that has not ended within this many bytes ends the connection.
inline constexpr std::size_t kMaxHeadBytes = 16384;
// The most bytes asked of a connection in one read.
inline constexpr std::size_t kMaxReadBytes = 8192;
// The 404 body.
inline constexpr std::string_view kNotFoundBody = "Not found";

enum class Method { get, head };

struct Request {
  Method method = Method::get;
  // The target without its query, percent-decoded; may be empty when the
  // target could not be decoded.
  std::string path;
  // The Host header's value without surrounding blanks; none when the head
  // has no Host header.
  std::optional<std::string> host;
};

// What the bytes received so far on a connection amount to.
struct HeadParse {
  enum class Outcome {
    needMore,  // keep reading (or drop the connection if the peer is done)
    refuse,    // drop the connection without a response
    request,   // answer `request`
  };
  Outcome outcome = Outcome::needMore;
  Request request;
};

// Looks at everything received so far. The head counts only once the bytes
// are valid UTF-8 and hold "\r\n\r\n"; more than kMaxHeadBytes is refused.
// The request line must be exactly three pieces separated by runs of spaces,
// the first "GET" or "HEAD"; of the header lines only Host is read, and
// anything after the head is ignored. A decoded path holding NUL or a
// backslash is refused, and so is a Host header that could be read two ways:
// a second one, blanks around its name, a control character in its value,
// or a line folded onto it.
HeadParse parseHead(std::string_view received);

// Whether a request is meant for the server on 127.0.0.1:`port`: it names
// exactly that authority in its Host header, or has no Host header at all.
// Any other name for the machine ("localhost", another port, no port) is
// another host: a page that reached the port through a rebound name shows it.
bool isForServer(const Request& request, std::uint16_t port);

// Cuts the target at the first "?" and percent-decodes the rest; a malformed
// escape, or bytes that do not decode as UTF-8, give the empty text.
std::string decodeTarget(std::string_view target);

// Percent-decoding alone: nullopt for a malformed escape or a result that is
// not valid UTF-8.
std::optional<std::string> percentDecode(std::string_view text);

// Lexically standardises an absolute path: empty and "." segments dropped,
// ".." removes the segment before it (never above "/"), no trailing slash.
std::string standardize(std::string_view absolutePath);

// The file a decoded path names, relative to `root` (an absolute,
// standardised path): "/" means "index.html", otherwise the path after its
// first character is appended to the root and standardised. nullopt when the
// result is not strictly inside the root (outside, the root itself, empty).
std::optional<std::string> resolvePath(std::string_view root, std::string_view decodedPath);

// The Content-Type for a file, by its extension exactly as written.
std::string_view contentType(std::string_view path);

// The Content-Security-Policy of pages under sandbox/: they run guest code
// (previews, plug-ins, widgets) that may reach nothing outside the page. A
// package's worker is made from a blob: inside its opaque frame, so that it
// shares the frame's opaque origin and this policy.
inline constexpr std::string_view kSandboxPolicy =
    "default-src 'none'; script-src 'self' 'unsafe-inline' 'unsafe-eval'; style-src 'unsafe-inline'; "
    "img-src data: blob:; connect-src 'none'; worker-src blob:";

// The full response head: status line, Content-Type, Content-Length,
// X-Content-Type-Options, for a `relative` path under sandbox/ the
// Content-Security-Policy, and Connection, in this order, and the blank line.
std::string responseHead(bool found, std::string_view type, std::uint64_t contentLength,
                         std::string_view relative = {});

// How openBeneath walks the relative path.
enum class Resolver {
  kernel,  // one openat2 with RESOLVE_BENEATH, falling back to `walk` where the kernel lacks it
  walk,    // one component at a time, refusing every symbolic link
};

// An open regular file and its size at opening.
struct OpenedFile {
  int fd = -1;
  std::uint64_t size = 0;
};

// Opens `relative` (as resolvePath returns it) for reading under the folder
// `root`, never leaving it: symbolic links that lead outside are refused, and
// so is anything but a regular file (folders, FIFOs, devices). The caller
// owns and closes the returned descriptor.
Result<OpenedFile> openBeneath(const std::string& root, const std::string& relative,
                               Resolver resolver = Resolver::kernel);
// The same below an already open folder (any descriptor naming a directory).
Result<OpenedFile> openBeneath(int rootFd, const std::string& relative, Resolver resolver = Resolver::kernel);

}  // namespace zorla::http
