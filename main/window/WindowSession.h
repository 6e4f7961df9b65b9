#pragma once
// A window's persisted identity: which project and file it shows, where it sat
// on screen, whether it had unsaved changes, whether it shares live context and
// which tab group it belonged to. A plain value; the window owns one and Studio
// stores all of them as records in the user defaults.
#include <filesystem>
#include <optional>
#include <string>

#include "projectmodel/Json.h"

namespace zorla {

struct WindowSession {
  std::string sessionId;
  std::optional<std::string> documentId;
  std::optional<std::filesystem::path> file;
  bool dirty = true;
  std::optional<std::string> frame;
  bool reopenFromFile = false;
  std::optional<std::string> fingerprint;
  bool shareLive = false;
  std::optional<std::string> tabGroup;

  // A session for a window that comes from nowhere: new id, dirty, nothing else.
  WindowSession();
  WindowSession(std::string sessionId, std::optional<std::string> documentId = std::nullopt,
                std::optional<std::filesystem::path> file = std::nullopt, bool dirty = true,
                std::optional<std::string> frame = std::nullopt, bool reopenFromFile = false,
                std::optional<std::string> fingerprint = std::nullopt);

  static WindowSession fresh() { return WindowSession(); }

  // The dictionary stored under "TessaronWindowSessions": four keys always,
  // the optional ones only when present.
  json::Object record() const;
  // nullopt when the record has no usable "sessionId"; every other key falls
  // back to its default on its own.
  static std::optional<WindowSession> fromRecord(const json::Value& record);

  bool operator==(const WindowSession&) const = default;
};

}  // namespace zorla
