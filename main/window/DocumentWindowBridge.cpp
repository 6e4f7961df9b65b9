// The window's side of the bridge: who may speak for the page, and what a
// page that goes away leaves behind.
#include <string>

#include "main/window/BridgeDispatcher.h"
#include "main/server/EditorLocation.h"
#include "main/window/DocumentWindow.h"

namespace zorla {

namespace {

// Compares every byte, so the time taken says nothing about a guessed prefix.
bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

// The message arrives as {"token": secret, "body": message}. The web view
// gives no frame or origin with a message, so the secret (known only to the
// script injected into this window's main frame) stands for "main frame", and
// the web view's own address for "origin".
void DocumentWindow::webDidReceiveMessage(zorla::json::Value message, BridgeReply reply) {
  const std::string invalid(BridgeDispatcher::kInvalidRequest);
  if (closed_) return reply.reject(invalid);
  const auto* envelope = message.if_object();
  auto token = envelope ? json::stringMember(*envelope, "token") : std::nullopt;
  if (!token || !sameSecret(*token, bridgeToken_)) return reply.reject(invalid);
  if (!EditorLocation::isEditorOrigin(web_->uri())) return reply.reject(invalid);
  const auto* body = json::objectMember(*envelope, "body");
  if (!body) return reply.reject(invalid);
  auto type = json::stringMember(*body, "type");
  if (!type) return reply.reject(invalid);
  // A handler may close windows or open new ones; keep this one alive meanwhile.
  auto self = shared_from_this();
  BridgeDispatcher::dispatch(*this, *body, *type, reply);
  // Page messages change readiness and state, which menu validation reads.
  host_.menuInputsChanged();
}

}  // namespace zorla
