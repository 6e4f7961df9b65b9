// The canvas's drawing of one page, kept by layer id: an edit replaces the
// groups of the layers it changed and leaves every other node alone, so its
// cost follows the edit, not the page. Top-level layers sit in plain groups
// of at most BUCKET, in stacking order: the engine lays out and bounds a
// changed group's children, not the whole page's. Each layer's drawing sits
// inside its own group, which carries its id, at every size: what reads a
// layer's shape finds it there. Text too
// small to read on screen, or far outside the view, is drawn as bars (see
// `greekedText`): shaping thousands of texts nobody can read is most of a
// large page's cost.

import { fromShape } from './dom.js';
import { itemDrawing, layerGroup } from '../model/shapes.js';
import { layerBounds, layerTree, textSize } from '../model/geometry.js';
import { elementText } from '../export/svg.js';
import { afterNextPaint } from '../marks.js';

const parentOf = (layer) => (typeof layer.parentId === 'string' ? layer.parentId : null);
const BUCKET = 256;
// As deep as a page's drawing goes (see `layerTree`).
const MAX_DEPTH = 128;
// Below this many screen pixels a font size is not read, only seen.
const LEGIBLE_PX = 4;
// A sliced drawing builds this many top-level layers at a time, and yields
// once a slice has taken SLICE_MS.
const CHUNK = 32;
const SLICE_MS = 8;
const JOIN_MS = 250;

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
  #space = 'srgb';
  #view = null;
  // id -> {node, layer, greeked, depth}
  #drawn = new Map();
  // The plan of a sliced drawing still going in, or null.
  #slices = null;

  constructor(root) {
    this.#root = root;
  }

  get outlines() { return this.#outlines; }
  // How many layers are drawn.
  get size() { return this.#drawn.size; }

  // The colour space the drawing reads the stored colours in.
  get space() { return this.#space; }

  // The drawn layer's group and the layer it shows, or undefined.
  entry(id) { return this.#drawn.get(id); }

  // A whole page goes in as markup, a bucket at a time: the engine's parser
  // builds the nodes far faster than one call per element would.
  redraw(nodes, options = {}) {
    this.#fill(this.#begin(nodes, options), Infinity);
  }

  // The same drawing built a slice at a time, the buckets holding layers in
  // `shown` (a page rectangle) first, each slice followed by `next()` so the
  // page answers input meanwhile. Built buckets join the page at most every
  // JOIN_MS: each joining repaints the drawing. Resolves true once all is
  // drawn (an edit meanwhile first puts in what is left), false when another
  // drawing replaced it first.
  async redrawInSlices(nodes, { shown = null, ...options } = {}, { next = afterNextPaint, sliceMs = SLICE_MS, joinMs = JOIN_MS } = {}) {
    const plan = this.#begin(nodes, options, shown);
    plan.sliced = true;
    plan.joinMs = joinMs;
    this.#slices = plan;
    for (;;) {
      if (this.#slices !== plan) return plan.finished;
      if (this.#fill(plan, performance.now() + sliceMs)) break;
      await next();
    }
    this.#slices = null;
    plan.finished = true;
    return true;
  }

  // Finishes a sliced drawing at once, before anything else changes the drawing.
  #settle() {
    const plan = this.#slices;
    if (!plan) return;
    this.#slices = null;
    plan.sliced = false;
    this.#fill(plan, Infinity);
    plan.finished = true;
  }

  // Empty places for the buckets in stacking order, to be built in `order`.
  #begin(nodes, { outlines = false, view = null, space = 'srgb' } = {}, shown = null) {
    this.#slices = null;
    this.#outlines = outlines;
    this.#space = space;
    this.#view = view;
    this.#drawn.clear();
    const tops = layerTree(nodes);
    const count = Math.ceil(tops.length / BUCKET);
    this.#root.innerHTML = '<g></g>'.repeat(count);
    const places = Array.from(this.#root.children);
    const order = places.map((_, b) => b);
    if (shown) {
      const inView = (item) => {
        const b = layerBounds(item.layer);
        return !!b && b.x < shown.x + shown.width && b.y < shown.y + shown.height && b.x + b.width > shown.x && b.y + b.height > shown.y;
      };
      const seen = order.map((b) => tops.slice(b * BUCKET, (b + 1) * BUCKET).some(inView));
      order.sort((a, b) => Number(seen[b]) - Number(seen[a]) || a - b);
    }
    return {
      tops, places, order, at: 0, next: 0, bucket: null, built: [], joined: performance.now(), joins: 0, sliced: false, finished: false, joinMs: JOIN_MS,
      layers: new Map(nodes.map((layer) => [layer.id, layer])),
    };
  }

  // Builds chunks of the plan until `until` (a performance.now() time) has
  // passed; true once everything is in.
  #fill(plan, until) {
    const greek = (layer) => greekedIn(this.#view, layer);
    const chunk = plan.sliced ? CHUNK : BUCKET;
    while (plan.at < plan.order.length) {
      const b = plan.order[plan.at];
      const start = Math.max(plan.next, b * BUCKET);
      const last = Math.min((b + 1) * BUCKET, plan.tops.length);
      const end = Math.min(start + chunk, last);
      const depths = new Map();
      const measure = (group, depth) => {
        depths.set(group.attrs['data-node-id'], depth);
        for (const child of group.children) if (child.attrs['data-node-id'] !== undefined) measure(child, depth + 1);
        return group;
      };
      let markup = '';
      for (let i = start; i < end; i += 1) {
        const top = itemDrawing(plan.tops[i], null, { outlines: this.#outlines, space: this.#space, greek });
        if (top) markup += elementText(measure(top, 0));
      }
      plan.bucket ??= this.#bucket();
      const bucket = plan.bucket;
      const before = bucket.childNodes.length;
      bucket.insertAdjacentHTML('beforeend', markup);
      for (const element of Array.from(bucket.childNodes).slice(before)) {
        for (const node of [element, ...element.querySelectorAll('[data-node-id]')]) {
          const id = node.getAttribute('data-node-id');
          if (id === null) continue;
          const layer = plan.layers.get(id);
          this.#drawn.set(id, { node, layer, greeked: greekedIn(this.#view, layer), depth: depths.get(id) });
        }
      }
      if (end >= last) {
        plan.built.push([plan.places[b], bucket]);
        plan.bucket = null;
        plan.at += 1;
        plan.next = 0;
      } else {
        plan.next = end;
      }
      const done = plan.at >= plan.order.length;
      if (done || !plan.sliced || performance.now() - plan.joined >= plan.joinMs) this.#join(plan);
      if (!done && performance.now() >= until) {
        // The first slice holds a whole bucket and is shown at once: the
        // page's first drawing.
        if (plan.joins === 0) {
          if (plan.built.length === 0) continue;
          this.#join(plan);
        }
        return false;
      }
    }
    return true;
  }

  // Puts the built buckets in their places on the page.
  #join(plan) {
    for (const [place, bucket] of plan.built.splice(0)) place.replaceWith(bucket);
    plan.joined = performance.now();
    plan.joins += 1;
  }

  // Draws each text layer in full or as bars for a new view; only the
  // layers whose drawing changes are touched.
  relevel(view) {
    // Layers still to go in are drawn for the new view when their slice comes.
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
    return layerGroup(layer, parent, { outlines: this.#outlines, space: this.#space, greek: greekedIn(this.#view, layer) });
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
    this.#settle();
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
    const node = fromShape(shape);
    node.append(...inner);
    this.#drawn.set(layer.id, { node, layer, greeked: greekedIn(this.#view, layer), depth });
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
    // Under a parent drawn at the deepest level, nothing is drawn.
    const drawable = parentId === null || (parentEntry !== undefined && parentEntry.depth < MAX_DEPTH);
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
        const childShape = childEntry && layerGroup(childEntry.layer, layer, { outlines: this.#outlines, space: this.#space });
        if (childShape) child.setAttribute('transform', childShape.attrs.transform);
      }
    }
  }
}
