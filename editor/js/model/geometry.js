// Layer geometry as project files define it: x and y are page coordinates for
// every layer, children included; a layer mirrors about its centre, rotates
// clockwise about its centre, then sits at its position. Numbers outside
// ±10,000,000 or not finite do not count.

export function layerNumber(value) {
  return typeof value === 'number' && Number.isFinite(value) && Math.abs(value) <= 10_000_000 ? value : null;
}

// Null when the layer has no usable box.
export function layerBox(layer) {
  const x = layerNumber(layer.x);
  const y = layerNumber(layer.y);
  const width = layerNumber(layer.width);
  const height = layerNumber(layer.height);
  if (typeof layer.type !== 'string' || x === null || y === null || width === null || height === null) return null;
  if (width < 0 || height < 0) return null;
  return { x, y, width, height, rotation: layerNumber(layer.rotation) ?? 0 };
}

// [a, b, c, d, tx, ty] mapping local (u, v) to the parent's local space.
export function layerMatrix(layer, parent = null) {
  const box = layerBox(layer);
  if (!box) return null;
  const theta = (box.rotation * Math.PI) / 180;
  const sx = layer.flipX === true ? -1 : 1;
  const sy = layer.flipY === true ? -1 : 1;
  const cx = box.width / 2;
  const cy = box.height / 2;
  const a = Math.cos(theta) * sx;
  const b = Math.sin(theta) * sx;
  const c = -Math.sin(theta) * sy;
  const d = Math.cos(theta) * sy;
  const parentBox = parent ? layerBox(parent) : null;
  const px = parentBox ? parentBox.x : 0;
  const py = parentBox ? parentBox.y : 0;
  return [a, b, c, d, box.x - px + cx - a * cx - c * cy, box.y - py + cy - b * cx - d * cy];
}

// How a text layer's words are broken into lines: every output (the canvas,
// the copies, the exports and the native previews) breaks them by this one
// rule, so a text shows the same lines everywhere. A line holds as many
// characters as fit the layer's width at an estimated glyph width; text that
// grows with its words ("auto-width") is not wrapped.
const GLYPH_WIDTH = 0.56;
export const LINE_HEIGHT = 1.2;

export function textSize(layer) {
  return Math.min(2048, Math.max(1, layerNumber(layer.fontSize) ?? 16));
}

// The width a text layer's words wrap at, or 0 for no wrapping.
export function wrapWidth(layer, width) {
  return layer.textResize === 'auto-width' ? 0 : width;
}

// Lines of a text, wrapped to `width` (none when 0 or less).
export function textLines(text, fontSize, width) {
  const perLine = width > 0 ? Math.max(1, Math.floor(width / (fontSize * GLYPH_WIDTH))) : Infinity;
  const lines = [];
  for (const paragraph of text.split(/\r\n|\r|\n/)) {
    let line = '';
    for (const word of paragraph.split(' ')) {
      const candidate = line ? `${line} ${word}` : word;
      if (candidate.length > perLine && line) {
        lines.push(line);
        line = word;
      } else {
        line = candidate;
      }
    }
    lines.push(line);
  }
  return lines;
}

// The height a layer draws in: a text's lines may reach below its box.
export function drawnHeight(layer, box) {
  if (layer.type !== 'text' || typeof layer.text !== 'string' || layer.text === '') return box.height;
  const size = textSize(layer);
  const lines = textLines(layer.text, size, wrapWidth(layer, box.width)).length;
  return Math.max(box.height, lines * size * LINE_HEIGHT);
}

// The axis-aligned rectangle around the local rectangle (x0, y0)-(x1, y1)
// mapped by the matrix `m`: each edge is where the matrix's terms take their
// least or greatest. Called for every layer of a page when it opens, is
// fitted or exported, so it builds no arrays.
export function mappedRect(m, x0, y0, x1, y1) {
  const a = m[0], b = m[1], c = m[2], d = m[3], e = m[4], f = m[5];
  const x = Math.min(a * x0, a * x1) + Math.min(c * y0, c * y1) + e;
  const y = Math.min(b * x0, b * x1) + Math.min(d * y0, d * y1) + f;
  const width = Math.max(a * x0, a * x1) + Math.max(c * y0, c * y1) + e - x;
  const height = Math.max(b * x0, b * x1) + Math.max(d * y0, d * y1) + f - y;
  return { x, y, width, height };
}

// Axis-aligned page rectangle around what a layer draws, rotated with it.
export function layerBounds(layer) {
  const box = layerBox(layer);
  if (!box) return null;
  return mappedRect(layerMatrix(layer), 0, 0, box.width, drawnHeight(layer, box));
}

export function unionBounds(rects) {
  const list = rects.filter(Boolean);
  if (list.length === 0) return null;
  const minX = Math.min(...list.map((r) => r.x));
  const minY = Math.min(...list.map((r) => r.y));
  const maxX = Math.max(...list.map((r) => r.x + r.width));
  const maxY = Math.max(...list.map((r) => r.y + r.height));
  return { x: minX, y: minY, width: maxX - minX, height: maxY - minY };
}

// The visible top-level layers of a page with their children, in drawing
// order; layers that hang under a missing parent or in a loop are left out.
export function layerTree(nodes) {
  const children = new Map();
  const roots = [];
  for (const layer of nodes) {
    if (typeof layer.parentId === 'string') {
      if (!children.has(layer.parentId)) children.set(layer.parentId, []);
      children.get(layer.parentId).push(layer);
    } else {
      roots.push(layer);
    }
  }
  const placed = new Set();
  const link = (layer, depth) => {
    const kids = depth >= 128 ? [] : (children.get(layer.id) ?? []).filter((kid) => !placed.has(kid));
    kids.forEach((kid) => placed.add(kid));
    return { layer, children: kids.map((kid) => link(kid, depth + 1)) };
  };
  return roots.map((layer) => link(layer, 0));
}
