// The code layer's editor: its HTML, CSS and script in three fields, "Run
// code" to run them in a sandboxed guest frame (nothing runs before), and
// "Save code and preview", which stores the source and a picture of what the
// guest shows as one undoable change and closes the dialog.

import { h } from '../view/dom.js';
import { openDialog } from '../view/dialogs.js';
import { patchLayers } from '../model/edits.js';
import { checkPaintList, checkPreview, codeSourceOf, withCode } from './code-source.js';
import { paintDom } from './dom-painter.js';

export const GUEST_URL = 'sandbox/code-frame.html';
// Pixels per layer unit of the preview, and the longest side it may have.
const SCALE = 2;
const MAX_SIDE = 2048;
const CAPTURE_MS = 8000;
// The widest or tallest guest the guest frame pictures.
const MAX_GUEST = 4096;

// Opens the editor of code layer `layerId` on the current page; `notify`
// shows a message to the user.
export function openCodeDialog({ editor, layerId, notify = () => {}, guestUrl = GUEST_URL }) {
  const layer = editor.page.nodes.find((l) => l.id === layerId);
  const source = codeSourceOf(layer);
  if (!source) return null;
  // The guest is laid out at the layer's size, a whole number of pixels.
  const side = (value) => (typeof value === 'number' && value >= 1 ? Math.min(Math.round(value), MAX_GUEST) : 1);
  const width = side(layer.width);
  const height = side(layer.height);
  const field = (label, value) => h('textarea', { 'aria-label': label, spellcheck: false, rows: 5, value });
  const fields = { html: field('HTML', source.html), css: field('CSS', source.css), js: field('JavaScript', source.js) };
  const stage = h('div', { class: 'code-guest-stage' });
  let guest = null;
  let pending = null;

  const onMessage = (event) => {
    if (!guest || event.source !== guest.frame.contentWindow) return;
    const data = event.data;
    if (!data || typeof data !== 'object') return;
    if (data.zorla === 'guest-ready') {
      guest.ready = true;
      guest.frame.contentWindow.postMessage({ zorla: 'run', ...guest.source }, '*');
      guest.onReady?.();
    } else if (data.zorla === 'guest-error') {
      notify(`The code stopped with an error: ${String(data.message).slice(0, 200)}`);
    } else if ((data.zorla === 'preview' || data.zorla === 'paint-list') && pending) {
      pending(data);
    }
  };
  window.addEventListener('message', onMessage);

  const current = () => ({ html: fields.html.value, css: fields.css.value, js: fields.js.value });
  const run = () => {
    guest?.frame.remove();
    const frame = document.createElement('iframe');
    // Scripts only: an opaque origin, no forms, pop-ups or navigation of the page.
    frame.setAttribute('sandbox', 'allow-scripts');
    frame.setAttribute('data-guest-frame', '');
    frame.setAttribute('title', 'Code layer output');
    frame.setAttribute('width', String(width));
    frame.setAttribute('height', String(height));
    frame.setAttribute('src', guestUrl);
    guest = { frame, ready: false, source: current(), onReady: null };
    stage.replaceChildren(frame);
  };

  // The guest's picture of itself, drawn by the page when it sent a paint
  // list; asked for once the guest has started and run the code.
  const capture = () => new Promise((resolve, reject) => {
    const scale = Math.min(SCALE, MAX_SIDE / Math.max(width, height));
    const timer = setTimeout(() => { pending = null; reject(new Error('The code layer sent no picture')); }, CAPTURE_MS);
    pending = (data) => {
      pending = null;
      clearTimeout(timer);
      if (data.zorla === 'preview') {
        const image = checkPreview(data.image);
        return image ? resolve(image) : reject(new Error('The code layer sent an unreadable picture'));
      }
      const items = checkPaintList(data.items);
      if (!items) return reject(new Error('The code layer sent an unreadable picture'));
      return paintDom(items, { width, height, scale }).then(resolve, reject);
    };
    const ask = () => guest?.frame.contentWindow.postMessage({ zorla: 'capture', width, height, scale }, '*');
    if (guest.ready) ask();
    else guest.onReady = ask;
  });

  let saving = false;
  const save = async () => {
    if (saving) return;
    saving = true;
    try {
      const preview = guest ? await capture() : null;
      const edited = editor.page.nodes.find((l) => l.id === layerId);
      if (edited) editor.commit(patchLayers(editor.doc, editor.pageId, [layerId], (l) => withCode(l, current(), preview)));
      dialog.close();
    } catch (error) {
      notify(error instanceof Error ? error.message : String(error));
    } finally {
      saving = false;
    }
  };

  const dialog = openDialog({
    title: 'Edit code',
    className: 'code-layer-dialog',
    body: [
      fields.html, fields.css, fields.js, stage,
      h('div', { class: 'button-row' }, [
        h('button', { type: 'button', text: 'Run code', onclick: run }),
        h('button', { type: 'button', class: 'primary', text: 'Save code and preview', onclick: save }),
      ]),
    ],
    onClose: () => {
      window.removeEventListener('message', onMessage);
      guest?.frame.remove();
      guest = null;
    },
  });
  return dialog;
}
