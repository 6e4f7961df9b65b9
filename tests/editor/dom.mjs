// A document for the page's views under node: Debian's jsdom, found through
// NODE_PATH (tests/editor/CMakeLists.txt sets it to /usr/share/nodejs).
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);

// Installs a fresh document as the global one the views use; returns its window.
export function installDom(html = '<!doctype html><html><body></body></html>') {
  let JSDOM;
  try {
    ({ JSDOM } = require('jsdom'));
  } catch (error) {
    throw new Error(`jsdom is missing (scripts/setup installs node-jsdom; run with NODE_PATH=/usr/share/nodejs): ${error.message}`);
  }
  const { window } = new JSDOM(html, { pretendToBeVisual: true });
  for (const name of ['window', 'document', 'Node', 'Element', 'HTMLElement', 'HTMLInputElement', 'Event', 'KeyboardEvent', 'MutationObserver']) {
    globalThis[name] = name === 'window' ? window : window[name];
  }
  return window;
}

// Types text the way a keyboard does: each key goes to whatever has the focus
// at that moment; when nothing handled the key and the focus is a text field,
// the character replaces the field's selection and the field hears "input".
export function type(text) {
  for (const key of text) {
    const target = document.activeElement ?? document.body;
    const down = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
    if (!target.dispatchEvent(down)) continue;
    if (!('value' in target) || target.tagName === 'SELECT' || target.tagName === 'BUTTON') continue;
    const value = target.value;
    let start;
    let end;
    try {
      start = target.selectionStart ?? value.length;
      end = target.selectionEnd ?? value.length;
    } catch {
      start = value.length;
      end = value.length;
    }
    target.value = value.slice(0, start) + key + value.slice(end);
    try {
      target.setSelectionRange(start + key.length, start + key.length);
    } catch {
      // Number inputs keep no caret.
    }
    target.dispatchEvent(new Event('input', { bubbles: true }));
  }
}

// The field in `root` with this accessible name.
export function field(root, label) {
  const found = root.querySelector(`[aria-label="${label}"]`);
  if (!found) throw new Error(`no field "${label}"`);
  return found;
}
