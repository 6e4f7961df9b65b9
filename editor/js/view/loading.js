// The loading indicator and the marks that time how long a document takes to
// show. A project text this long takes more than a frame to read and draw, so
// the indicator goes up (and is painted) before that work starts: at start-up
// and whenever a text replaces the shown document.
//
// The wait for the indicator's frame is bounded: once the engine draws, a
// frame comes within a few milliseconds, but the first frames of a new web
// view can be held back for a quarter of a second while its compositor
// compiles its GL shaders (software GL, empty shader cache). The indicator
// could not be shown any sooner then, and reading the document meanwhile
// shows it that much earlier.

import { h } from './dom.js';
import { afterNextPaint, mark } from '../marks.js';

const LARGE_TEXT = 64 * 1024;
const PAINT_WAIT_MS = 100;

export function isLongText(text) {
  return typeof text === 'string' && text.length > LARGE_TEXT;
}

// A hidden page gets no frames, and nothing of it is seen meanwhile: it does
// not wait for one. A visible one waits `wait` ms at most.
function painted(wait) {
  if (typeof document !== 'undefined' && document.visibilityState === 'hidden') return Promise.resolve();
  let timer;
  const noFrame = new Promise((resolve) => { timer = setTimeout(resolve, wait); });
  return Promise.race([afterNextPaint(), noFrame]).finally(() => clearTimeout(timer));
}

// Shows the indicator in `container` and resolves once it has been painted,
// or after `wait` ms when no frame comes; the result's remove() takes it down.
export async function showLoading(container, name, { wait = PAINT_WAIT_MS } = {}) {
  const element = h('div', { class: 'loading-indicator', role: 'status', 'aria-live': 'polite' }, [
    h('span', { class: 'loading-spinner', 'aria-hidden': 'true' }),
    h('span', { text: name ? `Opening “${name}”…` : 'Opening the document…' }),
  ]);
  container.append(element);
  await painted(wait);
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
