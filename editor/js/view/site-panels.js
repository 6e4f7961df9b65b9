// The site bar's two panels: the preview, a sandboxed frame that receives
// the site by message (editor/sandbox/site-preview.html) and follows edits
// while it is open, and the export panel that saves the site as an archive.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { buildZip } from '../export/zip-writer.js';
import { siteArchiveName, siteEntries, siteParts } from '../export/site.js';
import { offerArchive } from './archive-offer.js';

export const PREVIEW_SANDBOX = 'allow-scripts allow-forms';
const PREVIEW_PAGE = 'sandbox/site-preview.html';
const PREVIEW_PATIENCE_MS = 8000;
const REFRESH_MS = 300;

// A dialog that stays out of the way of the canvas: the preview follows
// edits while it is open.
export function sitePreview(editor, closed) {
  const frame = h('iframe', { title: 'Site preview', class: 'site-preview-frame' });
  frame.setAttribute('sandbox', PREVIEW_SANDBOX);
  let ready = false;
  let timer = null;
  let refresh = null;
  const fail = (text) => {
    clearTimeout(timer);
    let shown = dialog.element.querySelector('.site-preview-error');
    if (!shown) {
      shown = h('p', { class: 'site-preview-error', role: 'alert' });
      frame.before(shown);
    }
    shown.textContent = text;
  };
  const send = () => {
    if (!ready || !frame.contentWindow) return;
    const { body, css } = siteParts(editor.doc);
    // The frame has no origin of its own to name.
    frame.contentWindow.postMessage({ type: 'site-preview', html: body, css }, '*');
  };
  const onMessage = (event) => {
    if (event.source !== frame.contentWindow) return;
    const data = event.data;
    if (!data || typeof data !== 'object') return;
    if (data.type === 'site-preview-ready') {
      ready = true;
      send();
    } else if (data.type === 'site-preview-shown') {
      clearTimeout(timer);
      dialog.element.querySelector('.site-preview-error')?.remove();
    } else if (data.type === 'site-preview-error') {
      fail(`The preview failed: ${typeof data.message === 'string' ? data.message.slice(0, 300) : 'unknown error'}`);
    }
  };
  const dialog = openDialog({
    title: 'Site preview',
    className: 'site-preview',
    modal: false,
    body: [frame],
    onClose: () => {
      window.removeEventListener('message', onMessage);
      clearTimeout(timer);
      clearTimeout(refresh);
      closed();
    },
  });
  window.addEventListener('message', onMessage);
  timer = setTimeout(() => fail('The preview did not load.'), PREVIEW_PATIENCE_MS);
  frame.addEventListener('error', () => fail('The preview page could not be loaded.'));
  frame.src = PREVIEW_PAGE;
  return {
    close: dialog.close,
    focus: () => dialog.element.focus(),
    refresh: () => {
      clearTimeout(refresh);
      refresh = setTimeout(send, REFRESH_MS);
    },
  };
}

export function siteExport(editor, host, closed, saveFile = undefined) {
  const doc = editor.doc;
  const layers = doc.pages.reduce((sum, page) => sum + (page.nodes?.length ?? 0), 0);
  const name = siteArchiveName(doc);
  const status = h('p', { class: 'hint', role: 'status', text: 'Building the site…' });
  const save = h('button', { type: 'button', class: 'primary', text: 'Export site ZIP', disabled: true });
  const dialog = openDialog({
    title: 'Export site',
    className: 'site-export',
    body: [
      h('p', { text: `${doc.pages.length} ${doc.pages.length === 1 ? 'page' : 'pages'} and ${layers} ${layers === 1 ? 'layer' : 'layers'} as a static site: index.html with its styles.css.` }),
      status,
      h('div', { class: 'button-row' }, [save]),
    ],
    onClose: closed,
  });
  offerArchive({ save, status, host, saveFile, what: 'site', build: async () => ({ name, bytes: await buildZip(siteEntries(doc)) }) });
  return { close: dialog.close, focus: () => dialog.element.focus() };
}
