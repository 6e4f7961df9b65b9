// The widgets' buttons as real controls over the canvas: one transparent
// button over each button a widget's view draws, named "<widget>: <label>",
// that runs the widget's action. Kept by layer id like the drawing: an edit
// touches the buttons of the widgets it changed, a camera move only moves
// the buttons there are.

import { h } from '../view/dom.js';
import { layerBounds } from '../model/geometry.js';
import { layoutView, storedView } from '../model/widget-view.js';

export class WidgetOverlay {
  #container;
  #canvas;
  #editor;
  #act;
  // layer id -> [{button, box}]
  #shown = new Map();

  // `act(layerId, action)` runs a widget's action.
  constructor(container, canvas, editor, act) {
    this.#container = container;
    this.#canvas = canvas;
    this.#editor = editor;
    this.#act = act;
    editor.subscribe((change) => {
      if (change.loaded || change.page || (change.document && !change.layers)) this.#rebuild();
      else if (change.document) {
        const edit = change.layers.get(editor.pageId);
        if (edit?.moved) this.#rebuild();
        else if (edit) this.#refresh(edit.changed);
      }
      if (change.camera) this.#placeAll();
    });
    this.#rebuild();
  }

  #rebuild() {
    this.#refresh(null);
  }

  // The buttons of the layers in `ids` (all when null) made again, in one
  // pass over the page.
  #refresh(ids) {
    for (const id of [...this.#shown.keys()]) if (!ids || ids.has(id)) this.#drop(id);
    for (const layer of this.#editor.page.nodes) {
      if (layer.type === 'widget' && (!ids || ids.has(layer.id))) this.#show(layer);
    }
  }

  #drop(id) {
    for (const { button } of this.#shown.get(id) ?? []) button.remove();
    this.#shown.delete(id);
  }

  #show(layer) {
    const id = layer.id;
    if (layer.visible === false) return;
    const bounds = layerBounds(layer);
    if (!bounds) return;
    const { buttons } = layoutView(storedView(layer), bounds.width, bounds.height);
    const name = String(layer.name ?? 'Widget');
    const entries = buttons.map((b) => {
      const label = `${name}: ${b.label}`;
      const button = h('button', { type: 'button', class: 'widget-button', 'aria-label': label, title: label, text: b.label, onclick: () => this.#act(id, b.action) });
      return { button, box: { x: bounds.x + b.x, y: bounds.y + b.y, width: b.width, height: b.height } };
    });
    this.#shown.set(id, entries);
    for (const entry of entries) this.#place(entry);
    this.#container.append(...entries.map((e) => e.button));
  }

  #place({ button, box }) {
    const { zoom, panX, panY } = this.#editor.camera;
    Object.assign(button.style, {
      left: `${this.#canvas.offsetLeft + box.x * zoom + panX}px`,
      top: `${this.#canvas.offsetTop + box.y * zoom + panY}px`,
      width: `${box.width * zoom}px`,
      height: `${box.height * zoom}px`,
    });
  }

  #placeAll() {
    for (const entries of this.#shown.values()) for (const entry of entries) this.#place(entry);
  }
}
