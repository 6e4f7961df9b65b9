/*
 * Each builder returns a fresh dictionary whose kind tells the page which other keys to look for,
 * and kind() reads that key back. Four of the builders share the kind "recovery", so there the
 * remaining keys tell the cases apart.
 */
#include "main/bridge/Bootstrap.h"

namespace zorla::Bootstrap {

json::Object newDocument(std::string_view command) {
  return json::Object{{"kind", "new"}, {"command", command}};
}

json::Object file(std::string_view raw, std::optional<bool> explicitOpen) {
  json::Object o{{"kind", "file"}, {"raw", raw}};
  // The key is left out when no answer was given, so the page can tell absent from false.
  if (explicitOpen) o["explicitOpen"] = *explicitOpen;
  return o;
}

json::Object fig(std::string_view name, std::string_view base64) {
  return json::Object{{"kind", "fig"}, {"name", name}, {"data", base64}};
}

json::Object restoreActive() { return json::Object{{"kind", "recovery"}, {"restoreActive", true}}; }

json::Object recovery(std::string_view documentId, bool dirty) {
  return json::Object{{"kind", "recovery"}, {"documentId", documentId}, {"dirty", dirty}};
}

json::Object recoveryRaw(std::string_view raw) {
  return json::Object{{"kind", "recovery"}, {"raw", raw}, {"dirty", true}};
}

json::Object recovery() { return json::Object{{"kind", "recovery"}}; }

std::string_view kind(const json::Object& bootstrap) {
  return json::stringMember(bootstrap, "kind").value_or(std::string_view{});
}

}  // namespace zorla::Bootstrap
