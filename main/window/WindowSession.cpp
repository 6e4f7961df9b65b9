/*
 * Builds window sessions and converts them to and from JSON objects. record and fromRecord must
 * agree on key names and on how absence is expressed, since one reads what the other wrote.
 * Reading is strict about the session id alone and lenient about the rest.
 */
#include "main/window/WindowSession.h"

#include <utility>

#include "projectmodel/Uuid.h"

namespace zorla {

// Each call draws a new random id, so two sessions made this way do not compare equal.
WindowSession::WindowSession() : WindowSession(Uuid::random()) {}

// shareLive and tabGroup have no parameter here and start from their in-class defaults, false and
// empty; callers set them afterwards.
WindowSession::WindowSession(std::string sessionIdValue, std::optional<std::string> documentIdValue,
                             std::optional<std::filesystem::path> fileValue, bool dirtyValue,
                             std::optional<std::string> frameValue, bool reopenFromFileValue,
                             std::optional<std::string> fingerprintValue)
    : sessionId(std::move(sessionIdValue)),
      documentId(std::move(documentIdValue)),
      file(std::move(fileValue)),
      dirty(dirtyValue),
      frame(std::move(frameValue)),
      reopenFromFile(reopenFromFileValue),
      fingerprint(std::move(fingerprintValue)) {}

json::Object WindowSession::record() const {
  json::Object r;
  r["sessionId"] = sessionId;
  r["dirty"] = dirty;
  r["reopenFromFile"] = reopenFromFile;
  r["shareLive"] = shareLive;
  // An empty optional leaves its key out, and fromRecord turns the missing key back into an empty
  // optional.
  if (tabGroup) r["tabGroup"] = *tabGroup;
  if (documentId) r["documentId"] = *documentId;
  if (file) r["file"] = file->string();
  if (frame) r["frame"] = *frame;
  if (fingerprint) r["fingerprint"] = *fingerprint;
  return r;
}

namespace {
// Copies the text, so the result does not depend on the JSON object staying alive.
std::optional<std::string> text(const json::Object& o, std::string_view key) {
  if (auto s = json::stringMember(o, key)) return std::string(*s);
  return std::nullopt;
}
bool flag(const json::Object& o, std::string_view key, bool fallback) {
  return json::boolMember(o, key).value_or(fallback);
}
}  // namespace

std::optional<WindowSession> WindowSession::fromRecord(const json::Value& value) {
  const auto* o = value.if_object();
  if (!o) return std::nullopt;
  auto id = json::stringMember(*o, "sessionId");
  // A malformed id rejects the whole record, not just the field.
  if (!id || !Uuid::isValid(*id)) return std::nullopt;
  WindowSession s{std::string(*id)};
  s.documentId = text(*o, "documentId");
  s.frame = text(*o, "frame");
  s.fingerprint = text(*o, "fingerprint");
  s.tabGroup = text(*o, "tabGroup");
  if (auto path = text(*o, "file")) s.file = std::filesystem::path(*path);
  // A record that does not say is taken to have unsaved changes, unlike the two flags below, which
  // fall back to false.
  s.dirty = flag(*o, "dirty", true);
  s.reopenFromFile = flag(*o, "reopenFromFile", false);
  s.shareLive = flag(*o, "shareLive", false);
  return s;
}

}  // namespace zorla
