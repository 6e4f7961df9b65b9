// The loading indicator and the marks that time how long a document takes to
// show. A project text this long takes more than a frame to read and draw, so
// the indicator goes up (and is painted) before that work starts.

import { h } from './dom.js';
import { afterNextPaint, mark } from '../marks.js';

const LARGE_TEXT = 64 * 1024;

export function isLargeBootstrap(boot) {
  const text = boot && typeof boot === 'object' ? boot.raw ?? boot.data : null;
  return typeof text === 'string' && text.length > LARGE_TEXT;
}

// Shows the indicator in `container` and resolves once it has been painted;
// the result's remove() takes it down.
export async function showLoading(container, name) {
  const element = h('div', { class: 'loading-indicator', role: 'status', 'aria-live': 'polite' }, [
    h('span', { class: 'loading-spinner', 'aria-hidden': 'true' }),
    h('span', { text: name ? `Opening “${name}”…` : 'Opening the document…' }),
  ]);
  container.append(element);
  await afterNextPaint();
  return element;
}

// Marks the first frame painted after the views were filled.
export function markShown() {
  return afterNextPaint().then(() => mark('zorla-document-shown'));
}
