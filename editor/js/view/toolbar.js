// Buttons for the commands used most, the zoom level, the camera history,
// the view options (pressed while on) and help.

import { h } from './dom.js';

const GROUPS = [
  [['undo', 'Undo', '↶'], ['redo', 'Redo', '↷']],
  [['insert-frame', 'Frame', '#'], ['insert-rectangle', 'Rectangle', '▭'], ['insert-ellipse', 'Ellipse', '◯'],
    ['insert-line', 'Line', '╱'], ['insert-text', 'Text', 'T']],
  [['duplicate', 'Duplicate', '❐'], ['delete', 'Delete', '⌫']],
  [['zoom-out', 'Zoom out', '−'], ['zoom-in', 'Zoom in', '+'], ['zoom-fit', 'Zoom to fit', '⤢'],
    ['zoom-100', 'Zoom to 100%', '1:1'], ['fit-selection', 'Zoom to selection', '⊡']],
  [['previous-viewport', 'Previous view', '←'], ['next-viewport', 'Next view', '→']],
  [['grid', 'Grid', '▦'], ['rulers', 'Rulers', '┆'], ['snap', 'Snap', '⊹'],
    ['outlines', 'Outlines', '◻'], ['frame-names', 'Frame names', '⌜']],
  [['text-find', 'Find', '⌕'], ['export', 'Export', '⇪'], ['save', 'Save', '⤓']],
  [['shortcuts', 'Keyboard shortcuts', '⌨'], ['web-features', 'Web platform features', 'W'], ['theme', 'Light or dark appearance', '◐']],
];
const TOGGLES = ['grid', 'rulers', 'snap', 'outlines', 'frame-names'];

export class Toolbar {
  #buttons = new Map();
  #zoom;
  #title;
  #editor;

  constructor(bar, editor, registry) {
    this.#editor = editor;
    this.#title = h('span', { class: 'document-title' });
    this.#zoom = h('span', { class: 'zoom-level', 'aria-label': 'Zoom level' });
    const groups = GROUPS.map((group) => h('div', { class: 'toolbar-group' }, group.map(([id, label, glyph]) => {
      const button = h('button', { type: 'button', class: 'tool', 'aria-label': label, title: label, text: glyph, onclick: () => registry.run(id) });
      this.#buttons.set(id, button);
      return button;
    })));
    groups[3].insertBefore(this.#zoom, groups[3].children[1]);
    bar.append(this.#title, ...groups);
    // A camera move (each frame of a glide) changes only the zoom figure.
    editor.subscribe((change) => (change.camera && Object.keys(change).length === 1 ? this.#showZoom() : this.update()));
    this.update();
  }

  #showZoom() {
    const text = `${Math.round(this.#editor.camera.zoom * 100)}%`;
    if (this.#zoom.textContent !== text) this.#zoom.textContent = text;
  }

  update() {
    const editor = this.#editor;
    const doc = editor.doc;
    this.#title.textContent = `${doc.name || 'Untitled'}${editor.dirty ? ' — Edited' : ''}`;
    document.title = `${doc.name || 'Untitled'} — Zorla`;
    this.#showZoom();
    this.#buttons.get('undo').disabled = !editor.canUndo;
    this.#buttons.get('redo').disabled = !editor.canRedo;
    const none = editor.selection.length === 0;
    this.#buttons.get('duplicate').disabled = none;
    this.#buttons.get('delete').disabled = none;
    this.#buttons.get('fit-selection').disabled = none;
    this.#buttons.get('previous-viewport').disabled = !editor.canPreviousViewport;
    this.#buttons.get('next-viewport').disabled = !editor.canNextViewport;
    const prefs = editor.prefs;
    for (const id of TOGGLES) this.#buttons.get(id).setAttribute('aria-pressed', String(prefs.has(id)));
  }
}
