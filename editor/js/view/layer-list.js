// The layer list: one row per layer, top of the stack first, children
// indented under their parent. Only the rows in and near the visible band
// exist, kept by layer id: a page of any size costs a screenful of rows, and
// an edit touches the rows of the layers it changed.

import { h, s } from './dom.js';
import { layerTree } from '../model/geometry.js';
import { patchLayers } from '../model/edits.js';
import { cleanText } from '../model/text.js';
import { APART_ABOVE, putOffIn, SIDEBAR } from '../marks.js';

// Every row is this tall (editor.css gives .layer-row the same height).
export const ROW_HEIGHT = 24;
// Rows kept beyond each edge of the visible band, so scrolling shows no gap.
const OVERSCAN = 12;
// The band assumed before the list has been laid out.
const FIRST_BAND = 1200;

export function layerName(layer) {
  return typeof layer.name === 'string' && layer.name.trim() ? layer.name : (typeof layer.type === 'string' ? layer.type : 'Layer');
}

const parentOf = (layer) => (typeof layer.parentId === 'string' ? layer.parentId : null);

export class LayerList {
  #list;
  #editor;
  #scroller;
  // [{layer, depth}], bottom of the stack first (the list shows them the
  // other way up), so layers put on top join at the end.
  #rows = [];
  // id -> position in #rows
  #index = new Map();
  // id -> {li, layer, depth, selected, stale}
  #shown = new Map();
  #empty = null;
  #band = { top: 0, height: 0 };
  #drawn = { first: -1, last: -1, count: -1 };
  // Draws the rows in a frame of their own, with the sidebar's buttons.
  #drawApart = () => this.#draw();
  #measureQueued = false;

  constructor(list, editor) {
    this.#list = list;
    this.#editor = editor;
    this.#scroller = list.parentElement ?? list;
    this.#scroller.addEventListener('scroll', () => this.#measureSoon(), { passive: true });
    // One listener for every row: a click anywhere on a row but its
    // toggles selects its layer; Shift adds it or takes it away.
    list.addEventListener('click', (event) => {
      const row = event.target.closest?.('li[data-layer-id]');
      if (!row || event.target.closest('.layer-toggle, .layer-rename')) return;
      const id = row.getAttribute('data-layer-id');
      const selection = editor.selection;
      if (event.shiftKey) editor.select(selection.includes(id) ? selection.filter((s) => s !== id) : [...selection, id]);
      else editor.select([id]);
    });
    if (typeof ResizeObserver === 'function') new ResizeObserver(() => this.#measureSoon()).observe(this.#scroller);
    editor.subscribe((change) => this.#changed(change));
    this.render();
  }

  // Rows that exist now, for tests and the rename field.
  rowOf(id) { return this.#shown.get(id)?.li ?? null; }

  // Shows an inline name field in a layer's row.
  rename(id) {
    const layer = this.#rows[this.#index.get(id)]?.layer;
    if (!layer) return false;
    this.#reveal(id);
    const row = this.rowOf(id);
    if (!row) return false;
    const input = h('input', { type: 'text', class: 'layer-rename', value: layerName(layer), 'aria-label': 'Layer name' });
    const finish = (keep) => {
      if (!input.isConnected) return;
      const name = cleanText(input.value.trim(), 512);
      input.remove();
      const shown = this.#shown.get(id);
      if (shown) shown.stale = true;
      if (keep && name && name !== layer.name) {
        this.#editor.commit(patchLayers(this.#editor.doc, this.#editor.pageId, [id], { name }));
      } else {
        this.#draw();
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

  // Rebuilds the row order from the page and shows the visible band.
  render() {
    this.#flatten();
    this.#draw();
  }

  #changed(change) {
    if (change.page || change.loaded || (change.document && !change.layers)) {
      this.render();
      return;
    }
    const edit = change.document ? change.layers.get(this.#editor.pageId) : null;
    if (edit && edit.changed.size > 0) {
      const inPlace = !edit.moved && this.#replaceInPlace(edit.changed);
      if (!inPlace && (edit.moved || !this.#onTop(edit.changed))) this.#flatten();
      // Rows joining or leaving move every row below them.
      if (inPlace || this.#editor.page.nodes.length <= APART_ABOVE) this.#draw();
      else putOffIn(SIDEBAR, this.#drawApart);
    } else if (change.selection) {
      this.#draw();
    }
  }

  // Takes in layers that changed without joining, leaving or moving in the
  // list; false when the order has to be worked out again.
  #replaceInPlace(changed) {
    const found = new Map();
    for (const layer of this.#editor.page.nodes) if (changed.has(layer.id)) found.set(layer.id, layer);
    for (const id of changed) {
      const row = this.#rows[this.#index.get(id)];
      const layer = found.get(id);
      if (!row || !layer || parentOf(row.layer) !== parentOf(layer)) return false;
    }
    for (const [id, layer] of found) this.#rows[this.#index.get(id)].layer = layer;
    return true;
  }

  // Takes in top-level layers put on top of the page, or taken off its top,
  // as inserting, pasting and undoing them do: the rows below stay.
  #onTop(changed) {
    const nodes = this.#editor.page.nodes;
    const rows = this.#rows;
    const count = changed.size;
    const added = nodes.slice(Math.max(0, nodes.length - count));
    if (added.length === count && added.every((l) => changed.has(l.id) && !this.#index.has(l.id) && parentOf(l) === null)
      && !nodes.some((l) => changed.has(l.parentId))) {
      for (const layer of added) {
        this.#index.set(layer.id, rows.length);
        rows.push({ layer, depth: 0 });
      }
      return true;
    }
    const removed = rows.slice(Math.max(0, rows.length - count));
    if (removed.length === count && removed.every((row) => changed.has(row.layer.id)) && !nodes.some((l) => changed.has(l.id))) {
      rows.length -= count;
      for (const row of removed) this.#index.delete(row.layer.id);
      return true;
    }
    return false;
  }

  #flatten() {
    const rows = [];
    const add = (items, depth) => {
      for (let i = items.length - 1; i >= 0; i -= 1) {
        rows.push({ layer: items[i].layer, depth });
        add(items[i].children, depth + 1);
      }
    };
    add(layerTree(this.#editor.page.nodes), 0);
    this.#rows = rows.reverse();
    this.#index = new Map(rows.map((row, i) => [row.layer.id, i]));
  }

  #measureSoon() {
    if (this.#measureQueued) return;
    this.#measureQueued = true;
    requestAnimationFrame(() => {
      this.#measureQueued = false;
      this.#measure();
      this.#draw();
    });
  }

  // Where the scrolled section shows the list; read only on scrolling and
  // resizing, never while an edit is drawn.
  #measure() {
    const scroller = this.#scroller;
    const offset = scroller === this.#list ? 0 : this.#list.offsetTop ?? 0;
    this.#band = { top: (scroller.scrollTop ?? 0) - offset, height: scroller.clientHeight ?? 0 };
  }

  #reveal(id) {
    if (!this.#index.has(id) || this.#shown.has(id)) return;
    const at = this.#rows.length - 1 - this.#index.get(id);
    this.#measure();
    const height = this.#band.height || FIRST_BAND;
    const top = Math.max(0, at * ROW_HEIGHT - height / 2);
    this.#scroller.scrollTop = top + (this.#scroller === this.#list ? 0 : this.#list.offsetTop ?? 0);
    this.#band = { top, height };
    this.#draw();
  }

  #draw() {
    const list = this.#list;
    const rows = this.#rows;
    if (rows.length === 0) {
      this.#shown.clear();
      this.#empty ??= h('li', { class: 'layer-empty', text: 'No layers on this page' });
      if (list.firstChild !== this.#empty || list.childNodes.length !== 1) list.replaceChildren(this.#empty);
      this.#drawn = { first: 0, last: 0, count: 0 };
      return;
    }
    if (this.#empty?.parentNode === list) this.#empty.remove();
    const top = Math.max(0, this.#band.top);
    const first = Math.max(0, Math.floor(top / ROW_HEIGHT) - OVERSCAN);
    const last = Math.min(rows.length, Math.ceil((top + (this.#band.height || FIRST_BAND)) / ROW_HEIGHT) + OVERSCAN);
    if (this.#drawn.count !== rows.length) list.style.height = `${rows.length * ROW_HEIGHT}px`;
    if (this.#drawn.first !== first) list.style.paddingTop = `${first * ROW_HEIGHT}px`;
    this.#drawn = { first, last, count: rows.length };

    const wanted = new Map();
    for (let i = first; i < last; i += 1) {
      const row = rows[rows.length - 1 - i];
      wanted.set(row.layer.id, row);
    }
    for (const [id, shown] of this.#shown) {
      const row = wanted.get(id);
      if (!row || shown.stale || shown.layer !== row.layer || shown.depth !== row.depth) {
        shown.li.remove();
        this.#shown.delete(id);
      }
    }
    const selected = new Set(this.#editor.selection);
    let at = list.firstChild;
    for (const [id, row] of wanted) {
      let shown = this.#shown.get(id);
      if (!shown) {
        shown = { li: this.#row(row.layer, row.depth), layer: row.layer, depth: row.depth, selected: false, stale: false };
        this.#shown.set(id, shown);
      }
      if (shown.selected !== selected.has(id)) {
        shown.selected = !shown.selected;
        shown.li.classList.toggle('selected', shown.selected);
      }
      if (shown.li === at) at = at.nextSibling;
      else list.insertBefore(shown.li, at);
    }
  }

  #row(layer, depth) {
    const editor = this.#editor;
    const name = layerName(layer);
    const hidden = layer.visible === false;
    const locked = layer.locked === true;
    return h('li', {
      class: `layer-row${hidden ? ' hidden-layer' : ''}`,
      'data-layer-id': layer.id,
      style: `--depth: ${Math.min(depth, 12)}`,
    }, [
      ...(layer.type === 'spec' ? [specIcon()] : []),
      h('button', { type: 'button', class: 'layer-name', text: name, ondblclick: () => this.rename(layer.id) }),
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
    ]);
  }
}

// A page with lines of text: marks a spec layer's row.
function specIcon() {
  const line = (d) => s('path', { d });
  return s('svg', {
    class: 'lucide lucide-file-text layer-icon', viewBox: '0 0 24 24', width: '14', height: '14', 'aria-hidden': 'true',
    fill: 'none', stroke: 'currentColor', 'stroke-width': '2', 'stroke-linecap': 'round', 'stroke-linejoin': 'round',
  }, [line('M6 2h8l6 6v14H6z'), line('M14 2v6h6'), line('M9 13h7'), line('M9 17h7'), line('M9 9h2')]);
}
