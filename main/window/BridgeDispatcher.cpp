/*
 * Carries out one message from the editor page and answers it through its reply. The handler is
 * picked by the message's type; it checks the body, acts on the window or its host, and resolves
 * with a value or rejects with a text. Clipboard access takes two messages, both behind the same
 * gate: clipboardAuthorize stores a grant in the window, and a later read or write spends it. The
 * page's start also has an order: "state" must come before "ready", and "ready" changes what a
 * later "bootstrap" gets.
 */
#include "main/window/BridgeDispatcher.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "main/bridge/Bootstrap.h"
#include "main/clipboard/NodePasteboard.h"
#include "main/drops/WindowDrops.h"
#include "main/menus/ClipboardGrant.h"
#include "main/window/DocumentWindow.h"
#include "projectmodel/Uuid.h"

namespace zorla::BridgeDispatcher {

namespace {

void reject(const BridgeReply& reply, std::string_view text) { reply.reject(std::string(text)); }

void fonts(DocumentWindow& window, const json::Object& body, std::string_view type, const BridgeReply& reply) {
  const auto* family = json::member(body, "family");
  // Only "fonts" may leave the family out. "fontFiles" without one falls through to the check
  // below and is rejected.
  if (!family && type == "fonts") {
    auto names = window.host().services().fonts.families();
    // Plain byte order: the same for everyone, whatever their locale.
    std::sort(names.begin(), names.end());
    json::Array list;
    for (auto& name : names) list.emplace_back(name);
    return reply.resolve(std::move(list));
  }
  // A family of the wrong type is rejected, not treated as absent. The limit counts bytes, not
  // characters: 256 pass, 257 do not.
  if (!family || !family->is_string() || family->get_string().size() > kMaxFamilyBytes) return reject(reply, kInvalidFontFamily);
  const auto& text = family->get_string();
  // A page's web process keeps the fonts it started with; later ones reach it as files.
  if (type == "fontFiles") return reply.resolve(window.host().installedFontFiles(std::string_view(text.data(), text.size())));
  auto faces = window.host().installedFaces(std::string_view(text.data(), text.size()));
  if (!faces) return reply.reject(faces.error().localizedDescription());
  reply.resolve(std::move(faces.value()));
}

// The page may touch the clipboard only from the key window, once its
// document has opened, and only with this window's nonce.
bool clipboardGate(DocumentWindow& window, const json::Object& body) {
  if (!window.ready()) return false;
  std::optional<std::string> stateId;
  if (window.state()) stateId = window.state()->id;
  // A normal report binds its id to the session in apply, so the two agree. A placeholder report
  // is stored without that binding, so a page in safe mode fails here unless the session already
  // held the same id.
  if (stateId != window.session().documentId) return false;
  if (!window.host().isKey(window)) return false;
  auto nonce = json::stringMember(body, "nonce");
  return nonce && *nonce == window.clipboardNonce();
}

void clipboardAuthorize(DocumentWindow& window, const json::Object& body, const BridgeReply& reply) {
  auto token = json::stringMember(body, "token");
  auto kind = json::stringMember(body, "kind");
  if (!token || !Uuid::isValid(*token) || !kind || (*kind != ClipboardGrant::kRead && *kind != ClipboardGrant::kWrite)) {
    return reject(reply, kInvalidAuthorization);
  }
  // A menu clipboard command still waiting for its focus probe loses against
  // the page's own gesture.
  window.clipboardCommandOrder().advance();
  // Replaces an earlier grant, so a window holds at most one and the latest wins. The expiry is
  // measured on the host queue's uptime, the clock clipboardOperation passes to matches.
  window.clipboardGrant() = ClipboardGrant{std::string(*token), std::string(*kind),
                                           window.host().queue().uptime() + ClipboardGrant::kLifetime};
  reply.resolve(true);
}

void clipboardOperation(DocumentWindow& window, const json::Object& body, std::string_view type,
                        const BridgeReply& reply) {
  auto& grant = window.clipboardGrant();
  auto token = json::stringMember(body, "token");
  // The message type doubles as the kind of access asked for. A request refused here does not
  // reset the stored grant.
  if (!grant || !token || !grant->matches(*token, type, window.host().queue().uptime())) {
    return reject(reply, kNeedsFreshCommand);
  }
  // One grant, one operation.
  grant.reset();
  auto& board = window.host().nodePasteboard();
  if (type == ClipboardGrant::kRead) {
    // The desktop's clipboard answers later; the reply waits for it.
    return NodePasteboard::read(board, [reply](Result<json::Object> read) {
      if (!read) return reply.reject(read.error().localizedDescription());
      reply.resolve(std::move(read.value()));
    });
  }
  // The grant is already spent at this point, so a write refused for its representations needs a
  // new clipboardAuthorize before another try.
  const auto* representations = json::objectMember(body, "representations");
  if (!representations) return reject(reply, kInvalidRepresentations);
  auto written = NodePasteboard::write(*representations, board);
  if (!written) return reply.reject(written.error().localizedDescription());
  reply.resolve(written.value());
}

void bootstrap(DocumentWindow& window, const BridgeReply& reply) {
  // A page loading again in a window that already showed a document is told
  // to recover that document.
  if (window.bootstrapped() && window.session().documentId) {
    return reply.resolve(Bootstrap::recovery(*window.session().documentId, window.session().dirty));
  }
  // Reached by a first load, and by a reload while the session has no document id. The object is
  // the one the window was built with until ready replaces it.
  reply.resolve(window.bootstrap());
}

void ready(DocumentWindow& window, const BridgeReply& reply) {
  // An earlier "state" message must have left a report. While the window is not ready, apply
  // stores a report and stops, so setReady has to come before the apply below; otherwise title and
  // session would wait for the next report.
  if (!window.state()) return reject(reply, kNoDocument);
  auto self = window.shared_from_this();
  window.setReady(true);
  window.setBootstrapped(true);
  window.setBootstrap(Bootstrap::recovery());
  // This is the window's own stored state, so the revision compares equal and the call does not
  // count as an edit.
  window.apply(*window.state());
  reply.resolve(true);
  window.colors().pushSystemAccent();
  auto& host = window.host();
  auto file = window.session().file ? window.session().file : window.importedSource();
  // Self-test runs leave the recent files untouched.
  if (file && !host.selfTest().running()) host.services().recents.note(*file);
  host.selfTest().windowReady(self);
}

void state(DocumentWindow& window, const json::Object& body, const BridgeReply& reply) {
  const auto* value = json::objectMember(body, "state");
  // The first lookup proves the member is there and is an object, which makes dereferencing the
  // second one valid; DocumentState::from takes the whole value.
  auto parsed = value ? DocumentState::from(*json::member(body, "state")) : std::nullopt;
  if (!parsed) return reject(reply, kInvalidState);
  window.apply(*parsed);
  reply.resolve(true);
}

void newWindow(DocumentWindow& window, const json::Object& body, const BridgeReply& reply) {
  auto command = json::stringMember(body, "command");
  const auto& kinds = WindowHost::kWindowCommands;
  // Only ids in kWindowCommands reach the host, so the page cannot run other commands through this
  // message.
  if (!command || std::find(kinds.begin(), kinds.end(), *command) == kinds.end()) {
    return reject(reply, kInvalidWindowCommand);
  }
  window.host().command(*command);
  reply.resolve(true);
}

void open(DocumentWindow& window, const BridgeReply& reply) {
  // The callback answers for a panel that started, the line below for one that could not.
  // chooseOpen must therefore not call back after returning an error.
  auto started = window.host().chooseOpen(window.shared_from_this(), [reply] { reply.resolve(nullptr); });
  if (!started) reply.reject(started.error().localizedDescription());
}

// File > Import: the answer comes once the panel has closed.
void importFiles(DocumentWindow& window, const BridgeReply& reply) {
  window.drops().chooseImport([reply](bool handed) { reply.resolve(handed); });
}

void openDocumentIds(DocumentWindow& window, const BridgeReply& reply) {
  json::Array ids;
  for (const auto& w : window.host().documents()) {
    // The id the page reported wins over the session's, which stands in until a first report.
    // Windows with neither are skipped, and an id open in two windows is listed twice.
    if (w->state()) {
      ids.emplace_back(w->state()->id);
    } else if (w->session().documentId) {
      ids.emplace_back(*w->session().documentId);
    }
  }
  reply.resolve(std::move(ids));
}

void openDocument(DocumentWindow& window, const json::Object& body, const BridgeReply& reply) {
  auto raw = json::stringMember(body, "raw");
  if (!raw) return reject(reply, kInvalidProject);
  auto opened = window.host().openRaw(*raw);
  if (!opened) return reply.reject(opened.error().localizedDescription());
  reply.resolve(opened.value());
}

}  // namespace

void dispatch(DocumentWindow& window, const json::Object& body, std::string_view type, const BridgeReply& reply) {
  if (type == "fonts" || type == "fontFiles") return fonts(window, body, type, reply);
  if (type == "clipboardAuthorize" || type == ClipboardGrant::kWrite || type == ClipboardGrant::kRead) {
    // Checked for the authorization and again for the operation: a window that stops being key in
    // between is refused even with a grant stored.
    if (!clipboardGate(window, body)) return reject(reply, kClipboardGate);
    if (type == "clipboardAuthorize") return clipboardAuthorize(window, body, reply);
    return clipboardOperation(window, body, type, reply);
  }
  if (type == "bootstrap") return bootstrap(window, reply);
  if (type == "ready") return ready(window, reply);
  if (type == "state") return state(window, body, reply);
  if (type == "new") return newWindow(window, body, reply);
  if (type == "open") return open(window, reply);
  if (type == "importFiles") return importFiles(window, reply);
  if (type == "openDocumentIds") return openDocumentIds(window, reply);
  if (type == "openDocument") return openDocument(window, body, reply);
  if (type == "save") return window.save(body, reply);
  reject(reply, kUnsupportedRequest);
}

}  // namespace zorla::BridgeDispatcher
