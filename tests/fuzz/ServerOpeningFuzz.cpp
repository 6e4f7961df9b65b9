// What reaches the openers and the web view's delegate from outside: project
// and ".fig" bytes, and the addresses a page navigates to.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/files/ProjectEnvelope.h"
#include "main/window/NavigationPolicy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorla;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  auto envelope = ProjectEnvelope::check(bytes);
  if (envelope) {
    if (envelope->raw != bytes || envelope->id.empty() || envelope->id.size() > ProjectEnvelope::kMaxIdBytes) {
      std::abort();
    }
  }
  (void)ProjectEnvelope::checkFig(bytes);

  auto address = NavigationPolicy::parse(bytes);
  if (address && address->port && (*address->port < 0 || *address->port > 65535)) std::abort();
  for (auto type : {NavigationType::linkClicked, NavigationType::reload, NavigationType::other}) {
    auto decision = NavigationPolicy::decide(bytes, type);
    if (decision == NavigationPolicy::Decision::cancel) continue;
    // Whatever passes is on the editor origin.
    if (!address || address->scheme != "http" || address->host != "127.0.0.1" || address->port != 51981 ||
        address->hasUserInfo) {
      std::abort();
    }
    if (decision == NavigationPolicy::Decision::allow && type != NavigationType::other) std::abort();
    if (decision == NavigationPolicy::Decision::saveHelperArchive && address->path != "/tessaron-mcp.zip") std::abort();
  }
  if (NavigationPolicy::opensInBrowser(bytes) && !address) std::abort();
  return 0;
}
