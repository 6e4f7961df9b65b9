// The review shown before outside SVG becomes part of the document: the SVG
// is parsed as inert data (never put into the page), and the person chooses
// editable layers or one image, or cancels.

import { h } from './dom.js';
import { openDialog } from './dialogs.js';
import { svgShapes, svgSize } from '../model/svg-import.js';

// The parsed root <svg> element, or null when the text is no SVG document.
export function parseSvg(text) {
  const parsed = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = parsed.documentElement;
  if (!root || parsed.getElementsByTagName('parsererror').length || root.localName !== 'svg') return null;
  return root;
}

// Resolves to { editable: true, shapes } or { editable: false, size } (the
// SVG's own size, or null), or null when cancelled or when the SVG cannot be
// read (then with a notice).
export function reviewSvgImport(text, notify) {
  const root = parseSvg(text);
  if (!root) {
    notify('The SVG on the clipboard could not be read.', { error: true });
    return Promise.resolve(null);
  }
  const shapes = svgShapes(root);
  return new Promise((resolve) => {
    let answer = null;
    const editable = h('input', { type: 'checkbox', id: 'svg-import-editable' });
    editable.checked = shapes.length > 0;
    editable.disabled = shapes.length === 0;
    const dialog = openDialog({
      title: 'Import SVG',
      className: 'svg-import-dialog',
      body: [
        h('p', { text: shapes.length ? `${shapes.length} shape${shapes.length === 1 ? '' : 's'} can become layers.` : 'No shapes can become layers; the SVG comes in as one image.' }),
        h('label', {}, [editable, h('span', { text: 'Import editable layers' })]),
        h('div', { class: 'button-row' }, [
          h('button', { type: 'button', text: 'Cancel SVG import', onclick: () => dialog.close() }),
          h('button', { type: 'submit', class: 'primary', text: 'Import', onclick: () => {
            answer = editable.checked ? { editable: true, shapes } : { editable: false, size: svgSize(root) };
            dialog.close();
          } }),
        ]),
      ],
      onClose: () => resolve(answer),
    });
  });
}
