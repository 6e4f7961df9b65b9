/*
 * Splits an address into its parts and judges navigations and new-window requests by them. Both
 * decisions start from parse, so text it refuses is neither loaded nor handed to the browser. No
 * state is kept between calls, and the answer depends on the arguments alone.
 */
#include "main/window/NavigationPolicy.h"

#include <cctype>

namespace zorla::NavigationPolicy {

namespace {

bool isSchemeStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two digits must follow the percent sign: "a%4" has size 3 and its sign at index 1, so 1 + 2
    // >= 3 refuses it before text[i + 2] could read past the end.
    if (i + 2 >= text.size()) return std::nullopt;
    int high = hexValue(text[i + 1]);
    int low = hexValue(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // "%2F" gives 2 * 16 + 15 = 47, a slash.
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<Address> parse(std::string_view url) {
  auto colon = url.find(':');
  // Ruling out a colon at index 0 also ensures that url[0] exists.
  if (colon == std::string_view::npos || colon == 0 || !isSchemeStart(url[0])) return std::nullopt;
  for (std::size_t i = 1; i < colon; ++i) {
    if (!isSchemeChar(url[i])) return std::nullopt;
  }
  Address address;
  address.scheme = std::string(url.substr(0, colon));
  std::string_view rest = url.substr(colon + 1);
  // The fragment and query never take part.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t end = rest.find('/');
    std::string_view authority = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    // The last @ ends the user info, so "a@b@host" leaves "host" and not "b@host".
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) {
      address.hasUserInfo = true;
      authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    if (authority.starts_with('[')) {
      auto close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      // The brackets stay part of the host, and colons inside them are not taken for the start of
      // a port.
      host = authority.substr(0, close + 1);
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        hasPort = true;
        port = after.substr(1);
      }
    } else if (auto c = authority.find(':'); c != std::string_view::npos) {
      host = authority.substr(0, c);
      hasPort = true;
      port = authority.substr(c + 1);
    }
    address.host = std::string(host);
    // "host:" with nothing after the colon names no port.
    if (hasPort && !port.empty()) {
      // Five digits reach 99999 at most, so the sum below cannot overflow before the range check.
      if (port.size() > 5) return std::nullopt;
      int value = 0;
      for (char ch : port) {
        if (ch < '0' || ch > '9') return std::nullopt;
        value = value * 10 + (ch - '0');
      }
      if (value > 65535) return std::nullopt;
      address.port = value;
    }
  }
  // Decoding comes after the query and fragment are cut, so an escaped "%3F" remains in the path
  // as a plain question mark.
  auto decoded = percentDecode(rest);
  address.path = decoded ? std::move(*decoded) : std::string(rest);
  return address;
}

Decision decide(std::string_view url, NavigationType type) {
  auto address = parse(url);
  if (!address) return Decision::cancel;
  // Scheme and host must match exactly, case included. An address that names no port holds
  // nullopt, which differs from kPort, so it is cancelled too.
  if (address->scheme != kScheme || address->host != kHost || address->port != kPort || address->hasUserInfo) {
    return Decision::cancel;
  }
  // Tested before the type, so the archive leads to the save panel however the navigation began.
  if (address->path == kHelperArchivePath) return Decision::saveHelperArchive;
  return type == NavigationType::other ? Decision::allow : Decision::cancel;
}

std::string helperArchiveName() { return std::string(kHelperArchivePath.substr(1)); }

bool opensInBrowser(std::string_view url) {
  auto address = parse(url);
  if (!address) return false;
  // The parsed scheme keeps its case; without this "HTTPS:" would be turned away.
  auto scheme = lower(address->scheme);
  return scheme == "http" || scheme == "https";
}

}  // namespace zorla::NavigationPolicy
