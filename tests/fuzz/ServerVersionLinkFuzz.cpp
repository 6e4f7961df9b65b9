// Version links come from anywhere on the desktop: any bytes must either be
// refused or name a document id within bounds, decode the same way twice,
// and end, through the whole opening flow, in at most one page call or
// exactly one alert. The same bytes as a desktop entry give well-formed
// scheme names.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "main/links/VersionLink.h"
#include "tests/fakes/FakeStudio.h"

using namespace zorla;

namespace {

// The link as the page hands it out: every byte but letters and digits escaped.
std::string encodedLink(const std::string& documentId) {
  static const char* hex = "0123456789ABCDEF";
  std::string json = "[1," + Studio::json(json::Value(documentId)) + ",\"s\"]";
  std::string out = "zorla-version:";
  for (unsigned char c : json) {
    bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view link(reinterpret_cast<const char*>(data), size);

  auto documentId = VersionLink::documentId(link);
  if (documentId) {
    if (link.size() > VersionLink::kMaxLinkBytes || !link.starts_with("zorla-version:")) std::abort();
    if (documentId->empty() || documentId->size() > VersionLink::kMaxDocumentIdBytes) std::abort();
    // The id survives being handed out again (while the link stays short enough).
    auto again = encodedLink(*documentId);
    if (again.size() <= VersionLink::kMaxLinkBytes && VersionLink::documentId(again) != documentId) std::abort();
  }

  for (const auto& scheme : VersionLink::entrySchemes(link)) {
    if (scheme.empty() || scheme.find_first_of(";\n") != std::string::npos) std::abort();
  }

  // The whole flow: no window shows the project and no recent file holds it.
  testing::FakeStudio studio;
  if (!studio.launchStudio()) std::abort();
  studio.studio->versionLinks().openVersionLink(std::string(link), 0, false);
  studio.queue.advance(std::chrono::seconds(40));
  if (studio.sheets.shown.size() != 1) std::abort();
  const auto& alert = studio.sheets.shown.front().alert;
  if (alert.message != "This version link cannot be opened.") std::abort();
  const bool notALink = alert.informative == "It is not a Zorla version link.";
  if (notALink != !documentId) std::abort();
  return 0;
}
