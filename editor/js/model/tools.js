// The canvas's tools: the keys and commands that pick them, what a tool
// drag draws, and frames taking in the layers dropped into them.

import { createLayer } from './layers.js';
import { addLayers, duplicateLayers, mapPage, moveLayers, withDescendants } from './edits.js';
import { layerBounds } from './geometry.js';

// Tool commands by id; each names the kind of layer its tool makes.
export const TOOLS = { 'tool-frame': 'frame', 'tool-rectangle': 'rectangle', 'tool-text': 'text', 'tool-line': 'line', 'tool-spec': 'spec' };
// Tools a drag draws with; the others place their layer where the button goes down.
export const DRAWN = new Set(['frame', 'rectangle']);
// Below this size in page units a drag is a click: the layer gets its usual size there.
const MIN_DRAG = 4;

// The box a drag from `a` to `b` draws, in page units.
export function dragBox(a, b) {
  return { x: Math.min(a.x, b.x), y: Math.min(a.y, b.y), width: Math.abs(b.x - a.x), height: Math.abs(b.y - a.y) };
}

// The new layer a tool makes from a drag (or a click, where `box` is tiny).
export function toolLayer(type, { id, page, box }) {
  if (box.width < MIN_DRAG || box.height < MIN_DRAG) {
    const layer = createLayer(type, { id, page, x: 0, y: 0 });
    return { ...layer, x: Math.round(box.x), y: Math.round(box.y) };
  }
  const layer = createLayer(type, { id, page, x: 0, y: 0, width: Math.round(box.width), height: Math.round(box.height) });
  return { ...layer, x: Math.round(box.x), y: Math.round(box.y) };
}

const centreOf = (layer) => {
  const b = layerBounds(layer);
  return b ? { x: b.x + b.width / 2, y: b.y + b.height / 2 } : null;
};
const inside = (b, p) => p.x >= b.x && p.x <= b.x + b.width && p.y >= b.y && p.y <= b.y + b.height;

// Each of the layers `ids` whose parent is the page or a frame becomes a
// child of the topmost frame under its centre, or goes back to the page
// when there is none. Layers inside groups stay where they are.
export function placeInFrames(doc, pageId, ids) {
  return mapPage(doc, pageId, (page) => {
    const frames = page.nodes.filter((l) => l.type === 'frame');
    let nodes = page.nodes;
    const changes = new Map();
    for (const id of ids) {
      const byId = new Map(nodes.map((l) => [l.id, l]));
      const layer = byId.get(id);
      if (!layer) continue;
      const parent = typeof layer.parentId === 'string' ? byId.get(layer.parentId) : null;
      if (parent && parent.type !== 'frame') continue;
      const centre = centreOf(layer);
      if (!centre) continue;
      // Never into itself or anything under it, as the layers stand after the earlier moves.
      const own = withDescendants(nodes, [id]);
      const frame = frames.findLast((f) => !own.has(f.id) && inside(layerBounds(f) ?? { x: 0, y: 0, width: 0, height: 0 }, centre));
      const next = frame?.id ?? null;
      if (next === (parent?.id ?? null)) continue;
      const moved = { ...layer };
      if (next) moved.parentId = next; else delete moved.parentId;
      changes.set(id, moved);
      nodes = nodes.map((l) => (l.id === id ? moved : l));
    }
    if (!changes.size) return page;
    // A layer taken into a frame goes above the frame's other children.
    return { ...page, nodes: [...nodes.filter((l) => !changes.has(l.id)), ...changes.values()] };
  });
}

// A layer drawn by a tool, placed in the frame under its centre.
export function addDrawn(doc, pageId, layer) {
  return placeInFrames(addLayers(doc, pageId, [layer]), pageId, [layer.id]);
}

// The selection moved by (dx, dy), or with `copy` a copy of it moved
// instead, and then placed in the frames under their centres; one edit.
export function dropLayers(doc, pageId, ids, dx, dy, { copy = false, newId } = {}) {
  let moving = ids;
  let next = doc;
  if (copy) {
    const copied = duplicateLayers(doc, pageId, ids, newId, 0);
    next = copied.doc;
    moving = copied.ids;
  }
  return { doc: placeInFrames(moveLayers(next, pageId, moving, dx, dy), pageId, moving), ids: moving };
}
