// The page's live-context answer is outside input: whatever it holds, the
// check either refuses it or yields a record of the sidecar's shape that
// names the window's own document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/live/LiveContextFile.h"

using namespace zorla;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(data), size), 64);
  if (!parsed || !parsed->is_object()) return 0;
  const json::Object& answer = parsed->as_object();
  // The window's id as the answer gives it, so accepted answers are reached.
  auto id = json::stringMember(answer, "documentId");
  auto snapshot = LiveContextFile::snapshot(answer, id ? *id : "doc");
  if (!snapshot) return 0;
  const json::Object& record = snapshot->record;
  if (record.size() != 11) std::abort();
  if (record.at("documentId").as_string() != (id ? *id : "doc")) std::abort();
  const json::Value& artwork = record.at("artwork");
  if (!artwork.is_null() && artwork.as_object().at("mime") != "image/png") std::abort();
  (void)json::serialize(record);
  return 0;
}
