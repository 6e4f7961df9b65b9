// Buttons for the commands used most, the zoom level, the camera history,
// the view options (pressed while on) and help.

import { h } from './dom.js';
import { iconButton } from './icons.js';
import { followBesideCanvas, TOOLBAR } from '../marks.js';

const GROUPS = [
  [['undo', 'Undo', 'undo'], ['redo', 'Redo', 'redo']],
  [['insert-frame', 'Frame', 'frame'], ['insert-rectangle', 'Rectangle', 'rectangle'], ['insert-ellipse', 'Ellipse', 'ellipse'],
    ['insert-line', 'Line', 'line'], ['insert-text', 'Text', 'text']],
  [['duplicate', 'Duplicate', 'duplicate'], ['delete', 'Delete', 'delete']],
  [['zoom-out', 'Zoom out', 'zoom-out'], ['zoom-in', 'Zoom in', 'zoom-in'], ['zoom-fit', 'Zoom to fit', 'zoom-fit'],
    ['zoom-100', 'Zoom to 100%', 'zoom-100'], ['fit-selection', 'Zoom to selection', 'fit-selection']],
  [['previous-viewport', 'Previous view', 'previous'], ['next-viewport', 'Next view', 'next']],
  [['grid', 'Grid', 'grid'], ['rulers', 'Rulers', 'rulers'], ['snap', 'Snap', 'snap'],
    ['outlines', 'Outlines', 'outlines'], ['frame-names', 'Frame names', 'frame-names']],
  [['text-find', 'Find', 'find'], ['export', 'Export', 'export'], ['save', 'Save', 'save']],
  [['shortcuts', 'Keyboard shortcuts', 'shortcuts'], ['web-features', 'Web platform features', 'web-features'], ['theme', 'Light or dark appearance', 'theme']],
];
const TOGGLES = ['grid', 'rulers', 'snap', 'outlines', 'frame-names'];

export class Toolbar {
  #buttons = new Map();
  #zoom;
  #title;
  #editor;
  #follow;

  constructor(bar, editor, registry) {
    this.#editor = editor;
    this.#title = h('span', { class: 'document-title' });
    this.#zoom = h('span', { class: 'zoom-level', 'aria-label': 'Zoom level' });
    const groups = GROUPS.map((group) => h('div', { class: 'toolbar-group' }, group.map(([id, label, name]) => {
      const button = iconButton({ label, name, className: 'tool', onclick: () => registry.run(id) });
      this.#buttons.set(id, button);
      return button;
    })));
    groups[3].insertBefore(this.#zoom, groups[3].children[1]);
    bar.append(this.#title, ...groups);
    this.#follow = followBesideCanvas(editor, () => JSON.stringify(this.#state()), () => this.#draw(), TOOLBAR);
    // A camera move (each frame of a glide) changes only the zoom figure.
    editor.subscribe((change) => (change.camera && Object.keys(change).length === 1 ? this.#showZoom() : this.update()));
    this.update();
  }

  #showZoom() {
    const text = `${Math.round(this.#editor.camera.zoom * 100)}%`;
    if (this.#zoom.textContent !== text) this.#zoom.textContent = text;
  }

  update() {
    this.#showZoom();
    this.#showHistory();
    this.#follow();
  }

  // Undo and Redo follow at once, in the canvas's frame even on a large page:
  // an undo or a redo changes little but them and the drawing, and drawn in a
  // frame of their own they held every undo on 20,000 layers a frame longer.
  // The rest of the toolbar waits, as the selection's buttons change with the
  // layers' buttons.
  #showHistory() {
    for (const [id, off] of [['undo', !this.#editor.canUndo], ['redo', !this.#editor.canRedo]]) {
      const button = this.#buttons.get(id);
      if (button.disabled !== off) button.disabled = off;
    }
  }

  // What the toolbar shows of the editor, the zoom figure apart.
  #state() {
    const editor = this.#editor;
    const none = editor.selection.length === 0;
    return {
      name: editor.doc.name || 'Untitled',
      dirty: editor.dirty,
      disabled: {
        duplicate: none,
        delete: none,
        'fit-selection': none,
        'previous-viewport': !editor.canPreviousViewport,
        'next-viewport': !editor.canNextViewport,
      },
      pressed: TOGGLES.filter((id) => editor.prefs.has(id)),
    };
  }

  #draw() {
    const { name, dirty, disabled, pressed } = this.#state();
    this.#title.textContent = `${name}${dirty ? ' — Edited' : ''}`;
    document.title = `${name} — Zorla`;
    for (const [id, off] of Object.entries(disabled)) this.#buttons.get(id).disabled = off;
    for (const id of TOGGLES) this.#buttons.get(id).setAttribute('aria-pressed', String(pressed.includes(id)));
  }
}
