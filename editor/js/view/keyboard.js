// Keys the page handles itself: single-key tools, deleting, nudging and
// deselecting. Shortcuts with Command or Control belong to the desktop's
// menus. Copy, cut and paste gestures made inside the page go to the desktop
// clipboard; inside text fields they stay ordinary text editing.

import { isEditable } from './dom.js';
import { nudge } from '../actions/editor-commands.js';

const PLAIN = { r: 'tool-rectangle', o: 'insert-ellipse', l: 'insert-line', t: 'tool-text', f: 'tool-frame' };
const SHIFTED = { h: 'flip-x', v: 'flip-y', l: 'rotate-left', r: 'rotate-right' };
const OPTION = { a: 'left', h: 'center', d: 'right', w: 'top', v: 'middle', s: 'bottom' };
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export function keyCommand(event) {
  if (event.metaKey || event.ctrlKey) return null;
  const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (key === 'Delete' || key === 'Backspace') return 'delete';
  if (key === 'Escape') return 'deselect';
  if (event.altKey) {
    if (event.shiftKey) return null;
    // Option changes the character on some keyboards; the key's position does not change.
    const letter = event.code?.startsWith('Key') ? event.code.slice(3).toLowerCase() : key;
    return OPTION[letter] ?? null;
  }
  if (event.shiftKey) return SHIFTED[key] ?? null;
  return PLAIN[key] ?? null;
}

// Keys typed into a field or a dialog are text, wherever the event lands:
// the focus is checked too, since a view may have moved it during the key.
function typing(event) {
  const inside = (node) => isEditable(node) || !!(node instanceof Element && node.closest('[role=dialog]'));
  return inside(event.target) || inside(document.activeElement);
}

// `signal` ends the bindings, for a page that starts again in place.
export function bindKeyboard({ editor, registry, desktop, ui, signal }) {
  document.addEventListener('keydown', (event) => {
    if (event.defaultPrevented || typing(event)) return;
    if (ARROWS[event.key] && !event.metaKey && !event.ctrlKey && !event.altKey) {
      const step = editor.prefs.has('snap') ? 8 : event.shiftKey ? 10 : 1;
      const [dx, dy] = ARROWS[event.key];
      if (nudge(editor, dx * step, dy * step)) event.preventDefault();
      return;
    }
    const id = keyCommand(event);
    if (!id) return;
    event.preventDefault();
    registry.run(id);
  }, { signal });

  for (const id of ['copy', 'cut', 'paste']) {
    document.addEventListener(id, (event) => {
      if (isEditable(event.target) || !desktop.available) return;
      if (id !== 'paste' && editor.selection.length === 0) return;
      event.preventDefault();
      try {
        desktop.beginClipboard(event, id);
      } catch (error) {
        ui.notify(error.message, { error: true });
        return;
      }
      registry.run(id);
    }, { signal });
  }

  // The window's menus stay enabled while a text field in the page is being
  // edited. A focused field taken out of the page loses focus without a
  // focusout event, so while one is focused its removal is watched for.
  let removal = null;
  const editing = () => {
    const now = isEditable(document.activeElement);
    editor.setEditing(now);
    if (now && !removal) {
      removal = new MutationObserver(() => {
        if (!isEditable(document.activeElement)) editing();
      });
      removal.observe(document.body, { childList: true, subtree: true });
    } else if (!now && removal) {
      removal.disconnect();
      removal = null;
    }
  };
  document.addEventListener('focusin', editing, { signal });
  document.addEventListener('focusout', () => queueMicrotask(editing), { signal });
  signal?.addEventListener('abort', () => removal?.disconnect());
}
