#pragma once
// Where a window's web view may go: only to the editor's loopback origin, and
// there only through loads the application itself starts. The helper archive
// is never navigated to; it is offered through a save panel instead. Pages
// that ask for new windows get the default browser, for web addresses only.
#include <optional>
#include <string>
#include <string_view>

#include "main/ports/WebPort.h"

namespace zorla::NavigationPolicy {

inline constexpr std::string_view kScheme = "http";
inline constexpr std::string_view kHost = "127.0.0.1";
inline constexpr int kPort = 51981;
inline constexpr std::string_view kHelperArchivePath = "/tessaron-mcp.zip";

enum class Decision { allow, cancel, saveHelperArchive };

// The pieces of an absolute address the policy looks at. The path is
// percent-decoded; it stays as written when its escapes are broken.
struct Address {
  std::string scheme;
  bool hasUserInfo = false;
  std::string host;
  std::optional<int> port;
  std::string path;
};

// nullopt for text that is no absolute address with a scheme.
std::optional<Address> parse(std::string_view url);

Decision decide(std::string_view url, NavigationType type);

// The file name the helper archive is saved under.
std::string helperArchiveName();

// An address for the default browser: scheme http or https in any case.
bool opensInBrowser(std::string_view url);

}  // namespace zorla::NavigationPolicy
