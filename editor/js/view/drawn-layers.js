// The canvas's drawing of one page, kept by layer id: an edit replaces the
// groups of the layers it changed and leaves every other node alone, so its
// cost follows the edit, not the page. Top-level layers sit in plain groups
// of at most BUCKET, in stacking order: the engine lays out and bounds a
// changed group's children, not the whole page's. A layer without children
// is drawn as its one element where it can be (see `flatLayer`). Text too
// small to read on screen, or far outside the view, is drawn as bars (see
// `greekedText`): shaping thousands of texts nobody can read is most of a
// large page's cost.

import { fromShape } from './dom.js';
import { flatLayer, layerGroup, pageDrawing } from '../model/shapes.js';
import { layerBounds, textSize } from '../model/geometry.js';
import { elementText } from '../export/svg.js';

const parentOf = (layer) => (typeof layer.parentId === 'string' ? layer.parentId : null);
const BUCKET = 256;
// As deep as a page's drawing goes (see `layerTree`).
const MAX_DEPTH = 128;
// Below this many screen pixels a font size is not read, only seen.
const LEGIBLE_PX = 4;

// Whether a text layer is drawn as bars in `view` ({zoom, x, y, width, height}
// in page units, the area worth drawing in full), or null for all in full.
function greekedIn(view, layer) {
  if (!view || layer.type !== 'text') return false;
  if (textSize(layer) * view.zoom < LEGIBLE_PX) return true;
  const b = layerBounds(layer);
  return !!b && (b.x > view.x + view.width || b.y > view.y + view.height || b.x + b.width < view.x || b.y + b.height < view.y);
}

export class DrawnLayers {
  #root;
  #outlines = false;
  #view = null;
  // id -> {node, layer, greeked, flat, depth}
  #drawn = new Map();

  constructor(root) {
    this.#root = root;
  }

  get outlines() { return this.#outlines; }
  // How many layers are drawn.
  get size() { return this.#drawn.size; }

  // The drawn layer's group and the layer it shows, or undefined.
  entry(id) { return this.#drawn.get(id); }

  // A whole page goes in as one piece of markup: the engine's parser builds
  // the nodes far faster than one call per element would.
  redraw(nodes, { outlines = false, view = null } = {}) {
    this.#outlines = outlines;
    this.#view = view;
    this.#drawn.clear();
    const greeked = new Set();
    const greek = (layer) => {
      const bars = greekedIn(view, layer);
      if (bars) greeked.add(layer.id);
      return bars;
    };
    const flat = new Set();
    const depths = new Map();
    const flatten = (group, depth) => {
      depths.set(group.attrs['data-node-id'], depth);
      group.children = group.children.map((child) => (child.attrs['data-node-id'] === undefined ? child : flatten(child, depth + 1)));
      const one = flatLayer(group);
      if (!one) return group;
      flat.add(group.attrs['data-node-id']);
      return one;
    };
    const tops = pageDrawing(nodes, { outlines, greek }).map((top) => flatten(top, 0));
    const buckets = [];
    for (let i = 0; i < tops.length; i += BUCKET) {
      let bucket = '<g>';
      for (let j = i; j < Math.min(i + BUCKET, tops.length); j += 1) bucket += elementText(tops[j]);
      buckets.push(`${bucket}</g>`);
    }
    this.#root.innerHTML = buckets.join('');
    const layers = new Map(nodes.map((layer) => [layer.id, layer]));
    for (const node of this.#root.querySelectorAll('[data-node-id]')) {
      const id = node.getAttribute('data-node-id');
      this.#drawn.set(id, { node, layer: layers.get(id), greeked: greeked.has(id), flat: flat.has(id), depth: depths.get(id) });
    }
  }

  // Draws each text layer in full or as bars for a new view; only the
  // layers whose drawing changes are touched.
  relevel(view) {
    this.#view = view;
    for (const entry of this.#drawn.values()) {
      const { layer } = entry;
      if (layer?.type !== 'text' || greekedIn(view, layer) === entry.greeked) continue;
      const parentId = parentOf(layer);
      const shape = this.#shape(layer, parentId === null ? null : this.#drawn.get(parentId)?.layer ?? null);
      if (shape) this.#refresh(entry, layer, shape);
    }
  }

  #shape(layer, parent) {
    return layerGroup(layer, parent, { outlines: this.#outlines, greek: greekedIn(this.#view, layer) });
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

  #buildTree(layer, parent, childrenOf, depth) {
    const shape = this.#shape(layer, parent);
    if (!shape) return null;
    const inner = [];
    if (depth < MAX_DEPTH) {
      for (const child of childrenOf(layer.id)) {
        const node = this.#drawn.has(child.id) ? null : this.#buildTree(child, layer, childrenOf, depth + 1);
        if (node) inner.push(node);
      }
    }
    const flat = inner.length === 0 ? flatLayer(shape) : null;
    const node = fromShape(flat ?? shape);
    node.append(...inner);
    this.#drawn.set(layer.id, { node, layer, greeked: greekedIn(this.#view, layer), flat: !!flat, depth });
    return node;
  }

  // A layer drawn as one element becomes a group again when children join it.
  #unflatten(entry) {
    const parentId = parentOf(entry.layer);
    const shape = this.#shape(entry.layer, parentId === null ? null : this.#drawn.get(parentId)?.layer ?? null);
    const node = fromShape(shape);
    entry.node.replaceWith(node);
    entry.node = node;
    entry.flat = false;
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
    // Under a parent drawn at the deepest level, nothing is drawn.
    const drawable = parentId === null || (parentEntry !== undefined && parentEntry.depth < MAX_DEPTH);
    if (drawable && parentEntry?.flat) this.#unflatten(parentEntry);
    const container = !drawable ? null : parentId === null ? this.#root : parentEntry.node;
    const entry = this.#drawn.get(layer.id);
    const shape = container ? this.#shape(layer, parentEntry?.layer ?? null) : null;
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
    const node = this.#buildTree(layer, parentEntry?.layer ?? null, childrenOf, parentEntry ? parentEntry.depth + 1 : 0);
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
    entry.greeked = greekedIn(this.#view, layer);
    if (entry.flat) {
      const flat = flatLayer(shape);
      entry.node = fromShape(flat ?? shape);
      entry.flat = !!flat;
      node.replaceWith(entry.node);
      return;
    }
    for (const name of ['transform', 'opacity', 'clip-path']) {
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
