// The loading indicator and the marks that time how long a document takes to
// show. A project text this long takes more than a frame to read and draw, so
// the indicator goes up (and is painted) before that work starts: at start-up
// and whenever a text replaces the shown document.

import { h } from './dom.js';
import { afterNextPaint, mark } from '../marks.js';

const LARGE_TEXT = 64 * 1024;

export function isLongText(text) {
  return typeof text === 'string' && text.length > LARGE_TEXT;
}

// A hidden page gets no frames, and nothing of it is seen meanwhile: it does
// not wait for one.
function painted() {
  return typeof document !== 'undefined' && document.visibilityState === 'hidden' ? Promise.resolve() : afterNextPaint();
}

// Shows the indicator in `container` and resolves once it has been painted;
// the result's remove() takes it down.
export async function showLoading(container, name) {
  const element = h('div', { class: 'loading-indicator', role: 'status', 'aria-live': 'polite' }, [
    h('span', { class: 'loading-spinner', 'aria-hidden': 'true' }),
    h('span', { text: name ? `Opening “${name}”…` : 'Opening the document…' }),
  ]);
  container.append(element);
  await painted();
  return element;
}

// The indicator of one opening, for when the text is known only partway
// through (a recovery copy read from storage): before(text) puts it up,
// painted, the first time it is handed a long text; remove() takes it down.
export function openingIndicator(container, name) {
  let element = null;
  return {
    before: async (text) => {
      if (!element && container && isLongText(text)) element = await showLoading(container, name);
    },
    remove: () => {
      element?.remove();
      element = null;
    },
  };
}

// Runs `work`, which reads `text` and draws it in place of the shown
// document, with the indicator up in `container` while it does when the
// text is long. Resolves or rejects as `work` does; the indicator comes
// down either way.
export async function whileOpening(container, text, name, work) {
  const indicator = openingIndicator(container, name);
  await indicator.before(text);
  try {
    return await work();
  } finally {
    indicator.remove();
  }
}

// Marks the first frame painted after the views were filled.
export function markShown() {
  return afterNextPaint().then(() => mark('zorla-document-shown'));
}
