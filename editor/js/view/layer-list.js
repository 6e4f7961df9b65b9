// The layer list: one row per layer, top of the stack first, children
// indented under their parent.

import { h } from './dom.js';
import { layerTree } from '../model/geometry.js';
import { patchLayers } from '../model/edits.js';
import { cleanText } from '../model/text.js';

export function layerName(layer) {
  return typeof layer.name === 'string' && layer.name.trim() ? layer.name : (typeof layer.type === 'string' ? layer.type : 'Layer');
}

export class LayerList {
  #list;
  #editor;

  constructor(list, editor) {
    this.#list = list;
    this.#editor = editor;
    editor.subscribe((change) => {
      if (change.document || change.page || change.selection) this.render();
    });
    this.render();
  }

  // Shows an inline name field in a layer's row.
  rename(id) {
    const row = this.#list.querySelector(`[data-layer-id="${CSS.escape(id)}"]`);
    const layer = this.#editor.page.nodes.find((l) => l.id === id);
    if (!row || !layer) return false;
    const input = h('input', { type: 'text', class: 'layer-rename', value: layerName(layer), 'aria-label': 'Layer name' });
    const finish = (keep) => {
      if (!input.isConnected) return;
      const name = cleanText(input.value.trim(), 512);
      input.remove();
      if (keep && name && name !== layer.name) {
        this.#editor.commit(patchLayers(this.#editor.doc, this.#editor.pageId, [id], { name }));
      } else {
        this.render();
      }
    };
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') finish(true);
      if (event.key === 'Escape') { event.stopPropagation(); finish(false); }
    });
    input.addEventListener('blur', () => finish(true));
    row.querySelector('.layer-name').replaceWith(input);
    input.focus();
    input.select();
    return true;
  }

  render() {
    const editor = this.#editor;
    const selected = new Set(editor.selection);
    const rows = [];
    const add = (items, depth) => {
      for (const item of [...items].reverse()) {
        const { layer } = item;
        const name = layerName(layer);
        const hidden = layer.visible === false;
        const locked = layer.locked === true;
        rows.push(h('li', {
          class: `layer-row${selected.has(layer.id) ? ' selected' : ''}${hidden ? ' hidden-layer' : ''}`,
          'data-layer-id': layer.id,
          style: `--depth: ${Math.min(depth, 12)}`,
        }, [
          h('button', {
            type: 'button', class: 'layer-name', text: name,
            onclick: (event) => {
              if (event.shiftKey) {
                editor.select(selected.has(layer.id) ? editor.selection.filter((id) => id !== layer.id) : [...editor.selection, layer.id]);
              } else {
                editor.select([layer.id]);
              }
            },
            ondblclick: () => this.rename(layer.id),
          }),
          h('button', {
            type: 'button', class: 'layer-toggle', 'aria-label': `${hidden ? 'Show' : 'Hide'} ${name}`, 'aria-pressed': String(hidden),
            text: hidden ? '○' : '●',
            onclick: () => editor.commit(patchLayers(editor.doc, editor.pageId, [layer.id], (l) => {
              const next = { ...l };
              if (hidden) delete next.visible; else next.visible = false;
              return next;
            })),
          }),
          h('button', {
            type: 'button', class: 'layer-toggle', 'aria-label': `${locked ? 'Unlock' : 'Lock'} ${name}`, 'aria-pressed': String(locked),
            text: locked ? '▣' : '□',
            onclick: () => editor.commit(patchLayers(editor.doc, editor.pageId, [layer.id], (l) => {
              const next = { ...l };
              if (locked) delete next.locked; else next.locked = true;
              return next;
            })),
          }),
        ]));
        add(item.children, depth + 1);
      }
    };
    add(layerTree(editor.page.nodes), 0);
    if (rows.length === 0) rows.push(h('li', { class: 'layer-empty', text: 'No layers on this page' }));
    this.#list.replaceChildren(...rows);
  }
}
