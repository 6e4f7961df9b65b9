// Project files come from anywhere: the reader and the text helpers it leans
// on must neither crash nor break their own promises on any bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "projectmodel/Base64.h"
#include "projectmodel/Iso8601.h"
#include "projectmodel/IxaProject.h"
#include "projectmodel/Unicode.h"
#include "projectmodel/Utf8.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// Four-digit years only: an offset can push a date just outside them, where
// the UTC text has no internet date-time form to come back through.
bool roundTrips(zorla::iso8601::Time time) {
  const std::string text = zorla::iso8601::format(time);
  if (text.size() != 24 || text[0] < '0' || text[0] > '9') return true;
  return zorla::iso8601::parse(text) == time;
}

void checkClean(std::string_view text, std::size_t limit) {
  const std::string cleaned = zorla::IxaProject::clean(text, limit);
  require(zorla::utf8::isValid(cleaned));
  require(zorla::utf8::scalarCount(cleaned) <= limit);
  require(zorla::IxaProject::clean(cleaned, limit) == cleaned);
}

void checkProject(std::string_view data) {
  auto project = zorla::IxaProject::parse(data);
  if (!project) return;
  require(project->pages.size() <= zorla::IxaProject::pageLimit);
  require(zorla::utf8::isValid(project->name));
  require(zorla::utf8::scalarCount(project->name) <= zorla::IxaProject::nameLimit);
  require(zorla::utf8::scalarCount(project->description) <= zorla::IxaProject::descriptionLimit);
  for (const auto& page : project->pages) {
    require(zorla::utf8::scalarCount(page.name) <= zorla::IxaProject::nameLimit);
  }
  if (project->updated) require(roundTrips(*project->updated));
}

void checkBase64(std::string_view data) {
  require(zorla::Base64::decode(zorla::Base64::encode(data)) == std::string(data));
  if (auto decoded = zorla::Base64::decode(data)) {
    require(zorla::Base64::encode(*decoded).size() == data.size());
  }
}

void checkDate(std::string_view data) {
  if (auto time = zorla::iso8601::parse(data)) require(roundTrips(*time));
}

void checkNormalisation(std::string_view data) {
  if (!zorla::utf8::isValid(data)) return;
  const std::string composed = zorla::unicode::nfc(data);
  require(zorla::unicode::nfc(composed) == composed);
  require(zorla::unicode::canonicalEquals(data, composed));
  require(zorla::unicode::CanonicalHash{}(data) == zorla::unicode::CanonicalHash{}(composed));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view data(reinterpret_cast<const char*>(bytes), size);
  checkProject(data);
  checkClean(data, size == 0 ? 0 : bytes[0] % 64);
  checkBase64(data);
  checkDate(data);
  checkNormalisation(data);
  return 0;
}
