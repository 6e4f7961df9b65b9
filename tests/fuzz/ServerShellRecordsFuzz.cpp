// The records the shell reads from outside: the defaults file, stored window
// sessions, the page's document states, frame texts and page addresses.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "main/files/FileDefaults.h"
#include "main/ports/WindowFrame.h"
#include "main/server/EditorLocation.h"
#include "main/window/DocumentState.h"
#include "main/window/WindowSession.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorla;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)WindowFrame::fromString(text).toString();
  (void)EditorLocation::isEditorOrigin(text);
  json::Object stored = FileDefaults::parse(text);
  for (const auto& member : stored) {
    const json::Value& value = member.value();
    const auto* records = value.if_array();
    if (!records) continue;
    for (const auto& record : *records) {
      auto session = WindowSession::fromRecord(record);
      if (!session) continue;
      // What is written reads back the same.
      auto again = WindowSession::fromRecord(session->record());
      if (!again || !(*again == *session)) std::abort();
    }
  }
  auto parsed = json::parseFragment(text, 64);
  if (parsed) {
    auto state = DocumentState::from(*parsed);
    if (state && (state->id.empty() || state->id.size() > DocumentState::kMaxIdBytes || state->revision < 0)) std::abort();
    auto menu = MenuState::from(&*parsed);
    if (menu && menu->checked.size() > MenuState::kMaxChecked) std::abort();
  }
  return 0;
}
