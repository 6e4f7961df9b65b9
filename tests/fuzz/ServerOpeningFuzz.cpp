// What reaches the openers and the web view's delegate from outside: project
// and ".fig" bytes, and the addresses a page navigates to.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/files/ProjectEnvelope.h"
#include "main/window/NavigationPolicy.h"
#include "projectmodel/Json.h"
#include "projectmodel/Utf8.h"

namespace {

// The envelope as the whole document, read and built, says it is: the
// streaming check must agree with it, errors included.
zorla::Result<std::string> builtEnvelope(std::string_view bytes) {
  using zorla::ProjectEnvelope;
  namespace json = zorla::json;
  // Both checks come before the parser runs, so oversized or badly encoded bytes give the
  // invalid-envelope error and not a JSON one. Exactly kMaxBytes bytes still pass.
  if (bytes.size() > ProjectEnvelope::kMaxBytes || !zorla::utf8::isValid(bytes)) return ProjectEnvelope::invalid();
  auto parsed = json::parse(bytes);
  // The reader's own error goes back unchanged, because the caller compares it with the one from
  // the streaming check.
  if (!parsed) return parsed.error();
  const auto* root = parsed->if_object();
  if (!root) return ProjectEnvelope::invalid();
  auto format = json::stringMember(*root, "format");
  const auto* version = json::member(*root, "version");
  auto id = json::stringMember(*root, "id");
  // The tests for a missing member stand left of each dereference and must stay there. Version 1
  // or 2 passes, and the id's length is counted in bytes, from 1 up to and including kMaxIdBytes.
  if (!format || *format != ProjectEnvelope::kFormat || !version ||
      !(json::numberEquals(*version, 1) || json::numberEquals(*version, 2)) || !id || id->empty() ||
      id->size() > ProjectEnvelope::kMaxIdBytes) {
    return ProjectEnvelope::invalid();
  }
  return std::string(*id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorla;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);

  auto envelope = ProjectEnvelope::check(bytes);
  if (envelope) {
    if (envelope->raw != bytes || envelope->id.empty() || envelope->id.size() > ProjectEnvelope::kMaxIdBytes) {
      std::abort();
    }
  }
  auto built = builtEnvelope(bytes);
  // Agreement is needed both ways: neither check may accept what the other refuses.
  if (bool(envelope) != bool(built)) std::abort();
  if (envelope && envelope->id != *built) std::abort();
  if (!envelope && (!(envelope.error() == built.error()) ||
                    envelope.error().localizedDescription() != built.error().localizedDescription())) {
    std::abort();
  }
  (void)ProjectEnvelope::checkFig(bytes);

  auto address = NavigationPolicy::parse(bytes);
  if (address && address->port && (*address->port < 0 || *address->port > 65535)) std::abort();
  for (auto type : {NavigationType::linkClicked, NavigationType::reload, NavigationType::other}) {
    auto decision = NavigationPolicy::decide(bytes, type);
    // A cancelled navigation has nothing more to prove, whatever the address holds.
    if (decision == NavigationPolicy::Decision::cancel) continue;
    // Whatever passes is on the editor origin.
    if (!address || address->scheme != "http" || address->host != "127.0.0.1" || address->port != 51981 ||
        address->hasUserInfo) {
      std::abort();
    }
    // A link click or reload that passes must therefore have got a decision other than allow.
    if (decision == NavigationPolicy::Decision::allow && type != NavigationType::other) std::abort();
    if (decision == NavigationPolicy::Decision::saveHelperArchive && address->path != "/tessaron-mcp.zip") std::abort();
  }
  // This holds one way only: an address that parses may still be kept out of the browser.
  if (NavigationPolicy::opensInBrowser(bytes) && !address) std::abort();
  return 0;
}
