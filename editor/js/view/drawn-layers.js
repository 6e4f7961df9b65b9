// The canvas's drawing of one page, kept by layer id: an edit replaces the
// groups of the layers it changed and leaves every other node alone, so its
// cost follows the edit, not the page. Top-level layers sit in plain groups
// of at most BUCKET, in stacking order: the engine lays out and bounds a
// changed group's children, not the whole page's.

import { fromShape } from './dom.js';
import { layerGroup, pageDrawing } from '../model/shapes.js';
import { elementText } from '../export/svg.js';

const parentOf = (layer) => (typeof layer.parentId === 'string' ? layer.parentId : null);
const BUCKET = 256;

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

  // A whole page goes in as one piece of markup: the engine's parser builds
  // the nodes far faster than one call per element would.
  redraw(nodes, { outlines = false } = {}) {
    this.#outlines = outlines;
    this.#drawn.clear();
    const tops = pageDrawing(nodes, { outlines });
    const buckets = [];
    for (let i = 0; i < tops.length; i += BUCKET) buckets.push(`<g>${tops.slice(i, i + BUCKET).map(elementText).join('')}</g>`);
    this.#root.innerHTML = buckets.join('');
    const layers = new Map(nodes.map((layer) => [layer.id, layer]));
    for (const node of this.#root.querySelectorAll('[data-node-id]')) {
      const id = node.getAttribute('data-node-id');
      this.#drawn.set(id, { node, layer: layers.get(id) });
    }
  }

  #bucket(children = []) {
    const bucket = document.createElementNS(this.#root.namespaceURI, 'g');
    bucket.append(...children);
    return bucket;
  }

  // Where a drawn layer's group sits: its parent's group, or for a top-level layer the page.
  #inPlace(node, parentId) {
    const holder = node.parentNode;
    return parentId === null ? holder?.parentNode === this.#root : holder === this.#drawn.get(parentId)?.node;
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
    const holder = entry.node.parentNode;
    entry.node.remove();
    if (holder && holder.parentNode === this.#root && !holder.firstChild) holder.remove();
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
    if (entry && this.#inPlace(entry.node, parentId)) {
      this.#refresh(entry, layer, shape);
      return;
    }
    this.#remove(layer.id);
    const node = this.#buildTree(layer, parentEntry?.layer ?? null, childrenOf);
    let next = null;
    for (let j = at + 1; j < nodes.length && !next; j += 1) {
      if (parentOf(nodes[j]) !== parentId) continue;
      const sibling = this.#drawn.get(nodes[j].id)?.node;
      if (sibling && this.#inPlace(sibling, parentId)) next = sibling;
    }
    if (parentId !== null) {
      container.insertBefore(node, next);
    } else if (next) {
      next.parentNode.insertBefore(node, next);
    } else {
      // On top of the page: into the last group while it has room.
      let last = this.#root.lastChild;
      if (!last || last.childNodes.length >= BUCKET) last = this.#root.appendChild(this.#bucket());
      last.append(node);
    }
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
