#pragma once
// What each page message does, once the window has accepted its sender. Every
// message is answered exactly once; "save", "open" and "clipboardRead" later,
// all others before dispatch returns.
#include <string_view>

#include "main/ports/BridgeReply.h"
#include "projectmodel/Json.h"

namespace zorla {
class DocumentWindow;
}

namespace zorla::BridgeDispatcher {

inline constexpr std::string_view kInvalidRequest = "Invalid request";
inline constexpr std::string_view kUnsupportedRequest = "Unsupported request";
inline constexpr std::string_view kInvalidFontFamily = "Invalid font family";
inline constexpr std::string_view kClipboardGate = "Clipboard access requires the active initialized editor window.";
inline constexpr std::string_view kInvalidAuthorization = "Invalid clipboard authorization.";
inline constexpr std::string_view kNeedsFreshCommand = "Clipboard access needs a fresh explicit command.";
inline constexpr std::string_view kInvalidRepresentations = "Invalid clipboard representations.";
inline constexpr std::string_view kNoDocument = "No document has initialized";
inline constexpr std::string_view kInvalidState = "Invalid document state";
inline constexpr std::string_view kInvalidWindowCommand = "Invalid window command";
inline constexpr std::string_view kInvalidProject = "Invalid project";

inline constexpr std::size_t kMaxFamilyBytes = 256;

// `body` has passed the sender and shape checks; `type` is its "type".
void dispatch(DocumentWindow& window, const json::Object& body, std::string_view type, const BridgeReply& reply);

}  // namespace zorla::BridgeDispatcher
