// The canvas's drawing of one page, kept by layer id: an edit replaces the
// groups of the layers it changed and leaves every other node alone, so its
// cost follows the edit, not the page.

import { fromShape } from './dom.js';
import { layerGroup } from '../model/shapes.js';
import { layerTree } from '../model/geometry.js';

const parentOf = (layer) => (typeof layer.parentId === 'string' ? layer.parentId : null);

export class DrawnLayers {
  #root;
  #outlines = false;
  // id -> {node, layer}
  #drawn = new Map();

  constructor(root) {
    this.#root = root;
  }

  get outlines() { return this.#outlines; }

  // The drawn layer's group and the layer it shows, or undefined.
  entry(id) { return this.#drawn.get(id); }

  redraw(nodes, { outlines = false } = {}) {
    this.#outlines = outlines;
    this.#drawn.clear();
    const draw = (item, parent) => {
      const node = this.#build(item.layer, parent);
      for (const child of node ? item.children : []) {
        const inner = draw(child, item.layer);
        if (inner) node.append(inner);
      }
      return node;
    };
    this.#root.replaceChildren(...layerTree(nodes).map((item) => draw(item, null)).filter(Boolean));
  }

  // Brings the drawing up to date with `nodes` when only the layers in
  // `changed` differ from the last drawing and no kept layer changed places.
  update(nodes, changed) {
    const index = new Map();
    nodes.forEach((layer, i) => { if (changed.has(layer.id)) index.set(layer.id, i); });
    for (const id of changed) if (!index.has(id)) this.#remove(id);
    let children = null;
    const childrenOf = (id) => {
      if (!children) {
        children = new Map();
        for (const layer of nodes) {
          const parentId = parentOf(layer);
          if (parentId === null) continue;
          if (!children.has(parentId)) children.set(parentId, []);
          children.get(parentId).push(layer);
        }
      }
      return children.get(id) ?? [];
    };
    const done = new Set();
    const visit = (id) => {
      if (done.has(id)) return;
      done.add(id);
      const at = index.get(id);
      const parentId = parentOf(nodes[at]);
      // A parent changed in the same edit is placed first, so its children find it.
      if (parentId !== null && index.has(parentId)) visit(parentId);
      this.#place(nodes, at, childrenOf);
    };
    for (const id of index.keys()) visit(id);
  }

  #build(layer, parent) {
    const shape = layerGroup(layer, parent, { outlines: this.#outlines });
    if (!shape) return null;
    const node = fromShape(shape);
    this.#drawn.set(layer.id, { node, layer });
    return node;
  }

  #buildTree(layer, parent, childrenOf, depth = 0) {
    const node = this.#build(layer, parent);
    if (node && depth < 128) {
      for (const child of childrenOf(layer.id)) {
        const inner = this.#drawn.has(child.id) ? null : this.#buildTree(child, layer, childrenOf, depth + 1);
        if (inner) node.append(inner);
      }
    }
    return node;
  }

  #remove(id) {
    const entry = this.#drawn.get(id);
    if (!entry) return;
    entry.node.remove();
    this.#drawn.delete(id);
    for (const inner of entry.node.querySelectorAll('[data-node-id]')) this.#drawn.delete(inner.getAttribute('data-node-id'));
  }

  #place(nodes, at, childrenOf) {
    const layer = nodes[at];
    const parentId = parentOf(layer);
    const parentEntry = parentId === null ? null : this.#drawn.get(parentId);
    const container = parentId === null ? this.#root : parentEntry?.node;
    const entry = this.#drawn.get(layer.id);
    const shape = container ? layerGroup(layer, parentEntry?.layer ?? null, { outlines: this.#outlines }) : null;
    if (!shape) {
      // Not drawn, and neither is anything under it.
      this.#remove(layer.id);
      return;
    }
    if (entry && entry.node.parentNode === container) {
      this.#refresh(entry, layer, shape);
      return;
    }
    this.#remove(layer.id);
    const node = this.#buildTree(layer, parentEntry?.layer ?? null, childrenOf);
    let next = null;
    for (let j = at + 1; j < nodes.length && !next; j += 1) {
      if (parentOf(nodes[j]) !== parentId) continue;
      const sibling = this.#drawn.get(nodes[j].id)?.node;
      if (sibling?.parentNode === container) next = sibling;
    }
    container.insertBefore(node, next);
  }

  // The group stays, with its children; its attributes and own drawing follow the layer.
  #refresh(entry, layer, shape) {
    const { node } = entry;
    const before = entry.layer;
    entry.layer = layer;
    for (const name of ['transform', 'opacity']) {
      const value = shape.attrs[name];
      if (value === undefined) {
        if (node.hasAttribute(name)) node.removeAttribute(name);
      } else if (node.getAttribute(name) !== value) {
        node.setAttribute(name, value);
      }
    }
    const first = node.firstChild;
    const own = first && !first.hasAttribute('data-node-id') ? first : null;
    const drawing = shape.children[0] ? fromShape(shape.children[0]) : null;
    if (own && drawing) own.replaceWith(drawing);
    else if (own) own.remove();
    else if (drawing) node.insertBefore(drawing, first);
    // Children are placed relative to this layer's position.
    if (before.x !== layer.x || before.y !== layer.y) {
      for (const child of node.children) {
        const inner = child.getAttribute('data-node-id');
        const childEntry = inner === null ? null : this.#drawn.get(inner);
        const childShape = childEntry && layerGroup(childEntry.layer, layer, { outlines: this.#outlines });
        if (childShape) child.setAttribute('transform', childShape.attrs.transform);
      }
    }
  }
}
