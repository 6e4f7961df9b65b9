#pragma once
// The script injected at the start of every main-frame load of a window's
// page. It gives the page `window.desktop` and defines the page functions the
// native side calls (`__studioCommand`, `__studioDocument`, `__studioSave`,
// `__studioState`, `__studioNative`, and `__studioGesture`, which hands a
// pinch to the page as GestureEvents, defined where the web view lacks
// them). Every post it makes is wrapped as
// {"token": <window secret>, "body": <message>}: only this script knows the
// secret, so a post from any other frame (a sandboxed iframe can reach the
// handler too) is told apart and refused.
#include <string>
#include <string_view>

namespace zorla::BridgeScript {

inline constexpr std::string_view kHandlerName = "studio";
inline constexpr std::string_view kNoncePlaceholder = "__ZORLA_CLIPBOARD_NONCE__";
inline constexpr std::string_view kTokenPlaceholder = "__ZORLA_BRIDGE_TOKEN__";

// The script text with its placeholders.
std::string_view source();

// The script for one window. Both values must be made of letters, digits and
// hyphens, so they cannot leave the string literals they are placed in.
std::string forWindow(std::string_view clipboardNonce, std::string_view bridgeToken);

}  // namespace zorla::BridgeScript
