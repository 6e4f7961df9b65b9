/*
 * Holds the page script as one constant text and makes a window's own script by filling in two
 * values. In that script the page's calls go out through post or send, which turn a synchronous
 * throw into a rejected promise, and native calls come in through functions that look up the
 * handler the page registered last. Clipboard access runs on one shared grant: beginClipboard, or
 * a native command that brings a token, sets it, and the next clipboard read or write takes it, so
 * the grant has to come first.
 */
#include "main/bridge/BridgeScript.h"

#include <algorithm>
#include <cassert>

namespace zorla::BridgeScript {

namespace {

// Everything the page must not be able to alter later (the event phase
// getter, Reflect.apply, the WeakSet methods, the bound post, the clock and
// the UUID source) is taken once, before any page script runs.
constexpr std::string_view kSource = R"JS((() => {
  'use strict';
  const studio = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.studio;
  if (!studio) return;
  const nonce = '__ZORLA_CLIPBOARD_NONCE__';
  const secret = '__ZORLA_BRIDGE_TOKEN__';
  const apply = Reflect.apply;
  const phase = Object.getOwnPropertyDescriptor(Event.prototype, 'eventPhase').get;
  const usedEvents = new WeakSet();
  const hasEvent = WeakSet.prototype.has;
  const addEvent = WeakSet.prototype.add;
  const boundSend = studio.postMessage.bind(studio);
  const now = performance.now.bind(performance);
  const randomUUID = crypto.randomUUID.bind(crypto);
  const defineProperty = Object.defineProperty;
  const TRUSTED = 'Clipboard access requires a trusted command event.';
  const EXPLICIT = 'Use an explicit Copy, Cut or Paste action to access the clipboard.';
  const UNINITIALIZED = 'The editor has not initialized';
  const LIFETIME = 2000;
  const handlers = { command: undefined, document: undefined, save: undefined, state: undefined, native: undefined };
  let grant = null;

  const wrap = (body) => ({ token: secret, body });
  const post = (body) => {
    try { return studio.postMessage(wrap(body)); } catch (error) { return Promise.reject(error); }
  };
  const send = (body) => {
    try { return boundSend(wrap(body)); } catch (error) { return Promise.reject(error); }
  };
  const grantKind = (id) => {
    switch (id) {
      case 'paste': case 'paste-over': return 'clipboardRead';
      case 'copy': case 'cut': case 'copy-as-png': return 'clipboardWrite';
      default: return null;
    }
  };
  const register = (name) => (fn) => {
    handlers[name] = fn;
    return () => { handlers[name] = null; };
  };

  const beginClipboard = (event, id) => {
    const kind = grantKind(id);
    let trusted = false;
    try {
      trusted = !!event && event.isTrusted === true && apply(phase, event, []) !== 0 &&
        !apply(hasEvent, usedEvents, [event]) && kind !== null;
    } catch (_) {
      trusted = false;
    }
    if (!trusted) throw new Error(TRUSTED);
    apply(addEvent, usedEvents, [event]);
    const token = randomUUID();
    const ready = send({ type: 'clipboardAuthorize', nonce, token, kind });
    ready.catch(() => {});
    grant = { token, kind, expires: now() + LIFETIME, ready };
  };

  const clipboardOperation = async (type, representations) => {
    const current = grant;
    grant = null;
    if (!current || current.kind !== type || now() > current.expires) throw new Error(EXPLICIT);
    await current.ready;
    const body = { type, nonce, token: current.token };
    if (representations) body.representations = representations;
    return send(body);
  };

  const desktop = Object.freeze({
    save: (name, data, base64 = false, saveAs = false) => post({ type: 'save', name, data, base64, saveAs }),
    open: () => post({ type: 'open' }),
    importFiles: () => post({ type: 'importFiles' }),
    fonts: () => post({ type: 'fonts' }),
    fontFaces: (family) => post({ type: 'fonts', family }),
    fontFiles: (family) => post({ type: 'fontFiles', family }),
    newWindow: (command = 'new') => post({ type: 'new', command }),
    openDocument: (raw) => post({ type: 'openDocument', raw }),
    openDocumentIds: () => post({ type: 'openDocumentIds' }),
    beginClipboard,
    clipboardWrite: (representations) => clipboardOperation('clipboardWrite', representations),
    clipboardRead: () => clipboardOperation('clipboardRead'),
    bootstrap: () => post({ type: 'bootstrap' }),
    ready: () => post({ type: 'ready' }),
    reportDocument: (state) => post({ type: 'state', state }),
    onCommand: register('command'),
    onDocument: register('document'),
    onSaveRequested: register('save'),
    onStateRequested: register('state'),
    onNative: register('native'),
  });

  // Pinch gestures arrive from the native side as begin, change and end of
  // one scale; the page sees them as GestureEvents, defined here where this
  // web view has none.
  const Gesture = typeof window.GestureEvent === 'function' ? window.GestureEvent
    : typeof window.UIEvent !== 'function' ? null
    : class GestureEvent extends window.UIEvent {
      #scale; #rotation; #clientX; #clientY;
      constructor(type, init = {}) {
        super(type, init);
        this.#scale = Number(init.scale ?? 1);
        this.#rotation = Number(init.rotation ?? 0);
        this.#clientX = Number(init.clientX ?? 0);
        this.#clientY = Number(init.clientY ?? 0);
      }
      get scale() { return this.#scale; }
      get rotation() { return this.#rotation; }
      get clientX() { return this.#clientX; }
      get clientY() { return this.#clientY; }
    };
  if (Gesture && typeof window.GestureEvent !== 'function') {
    defineProperty(window, 'GestureEvent', { value: Gesture, writable: true, enumerable: false, configurable: true });
  }
  const GESTURE_PHASES = { begin: 'gesturestart', change: 'gesturechange', end: 'gestureend' };
  // The element under the centre when the pinch began gets the whole pinch.
  let gestureTarget = null;

  const define = (name, value) => defineProperty(window, name, { value, writable: false, enumerable: false, configurable: false });
  define('desktop', desktop);
  // True when the page prevented the event's default action.
  define('__studioGesture', (phase, scale, x, y) => {
    const type = Object.hasOwn(GESTURE_PHASES, phase) ? GESTURE_PHASES[phase] : null;
    if (!Gesture || !type) return false;
    if (phase === 'begin' || !gestureTarget || !gestureTarget.isConnected) {
      gestureTarget = document.elementFromPoint(x, y) || document.documentElement;
    }
    const target = gestureTarget;
    if (phase === 'end') gestureTarget = null;
    if (!target) return false;
    const event = new Gesture(type, { bubbles: true, cancelable: true, composed: true, view: window, scale, clientX: x, clientY: y });
    return !target.dispatchEvent(event);
  });
  define('__studioCommand', (id, token) => {
    const kind = grantKind(id);
    if (token && kind !== null) grant = { token, kind, expires: now() + LIFETIME, ready: Promise.resolve(true) };
    const fn = handlers.command;
    return fn ? fn(id) : fn;
  });
  define('__studioDocument', (raw) => {
    const fn = handlers.document;
    return fn ? fn(raw) : fn;
  });
  define('__studioSave', () => {
    const fn = handlers.save;
    return fn ? fn() : Promise.resolve(false);
  });
  define('__studioState', () => {
    const fn = handlers.state;
    if (!fn) throw new Error(UNINITIALIZED);
    return fn();
  });
  define('__studioNative', (name, value) => {
    const fn = handlers.native;
    if (!fn) throw new Error(UNINITIALIZED);
    return fn(name, value);
  });
})();
)JS";

// Both values land between single quotes in the script, where a quote, a backslash or a line break
// would end or change the literal. "a1-B2" passes; an empty value and "a_b" do not. The one use is
// inside an assert, which disappears when NDEBUG is defined, hence the attribute.
[[maybe_unused]] bool isPlain(std::string_view value) {
  return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

// Works in place, from left to right. The text searched for must not be empty: an empty one is
// found at every position and the loop would never end. Both callers pass fixed placeholders.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes behind the inserted text, so that text is never searched itself. With "AA"
  // replaced by "b-c" in "xAAy", the match at 1 gives "xb-cy" and the next search starts at 4.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

// The text returned here sets the clipboard rules a caller has to expect. A grant lasts 2000 ms
// and serves one attempt, because it is cleared before it is checked: a paste event at 1000 ms
// gives a read grant good through 3000 ms, but a write tried at 1500 ms fails on the kind and uses
// the grant up, so a read after it fails too.
std::string_view source() { return kSource; }

// The bridge token wraps every message, while the nonce travels only inside the bodies of the
// clipboard messages. The "token" within such a body is a third value, the grant's own, and must
// not be confused with the window's.
std::string forWindow(std::string_view clipboardNonce, std::string_view bridgeToken) {
  assert(isPlain(clipboardNonce) && isPlain(bridgeToken));
  std::string text(kSource);
  // The order of the two replacements is free: a plain value has no underscore, so the inserted
  // nonce cannot contain the other placeholder.
  replaceAll(text, kNoncePlaceholder, clipboardNonce);
  // The constant must match the literal in the script letter for letter. If only one of them were
  // renamed, nothing would be replaced and each message would carry the placeholder as its token.
  replaceAll(text, kTokenPlaceholder, bridgeToken);
  // Until the page registers its handlers, the functions this script defines answer differently: a
  // command or a document returns undefined, a save resolves to false, and a state or native call
  // throws.
  return text;
}

}  // namespace zorla::BridgeScript
