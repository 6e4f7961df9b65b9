// SVG text of a page or of some layers, built from the same element
// descriptions the canvas draws.

import { pageBackground, pageDrawing, strokeOf } from '../model/shapes.js';
import { drawnHeight, layerBox, layerMatrix, layerNumber, layerTree, mappedRect } from '../model/geometry.js';
import { withDescendants } from '../model/edits.js';

// Markup, and what XML 1.0 cannot carry at all (controls, noncharacters
// U+FFFE/U+FFFF, lone surrogates): a text may hold them, the file may not.
const MARKUP = /[&<>"']|[^\t\n\r\x20-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/u;
const MARKUP_ALL = new RegExp(MARKUP.source, 'gu');
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

export function escapeXml(text) {
  const value = String(text);
  return MARKUP.test(value) ? value.replace(MARKUP_ALL, (c) => ENTITIES[c] ?? '') : value;
}

// Built with plain loops: a large page is hundreds of thousands of these.
export function elementText(shape) {
  let out = `<${shape.tag}`;
  const attrs = shape.attrs;
  if (attrs) for (const key in attrs) out += ` ${key}="${escapeXml(attrs[key])}"`;
  out += '>';
  const children = shape.children;
  if (children) for (let i = 0; i < children.length; i += 1) out += elementText(children[i]);
  if (shape.text !== undefined) out += escapeXml(shape.text);
  return `${out}</${shape.tag}>`;
}

// `outer` after `inner`, as [a, b, c, d, tx, ty] matrices.
function compose(outer, inner) {
  const a = outer[0], b = outer[1], c = outer[2], d = outer[3], e = outer[4], f = outer[5];
  return [a * inner[0] + c * inner[1], b * inner[0] + d * inner[1], a * inner[2] + c * inner[3], b * inner[2] + d * inner[3],
    a * inner[4] + c * inner[5] + e, b * inner[4] + d * inner[5] + f];
}

function intersection(a, b) {
  const x = Math.max(a.x, b.x);
  const y = Math.max(a.y, b.y);
  const width = Math.min(a.x + a.width, b.x + b.width) - x;
  const height = Math.min(a.y + a.height, b.y + b.height) - y;
  return width >= 0 && height >= 0 ? { x, y, width, height } : null;
}

const CORNERED = new Set(['polygon', 'star', 'path']);

// How far a layer's stroke reaches out of its box, in its own units: half the
// stroke, or up to the default miter limit's reach where sharp corners may be.
function strokeReach(layer, box) {
  if (layer.type === 'text') return 0;
  const stroke = strokeOf(layer);
  const width = stroke ? stroke.width : (layer.type === 'line' || layer.type === 'arrow' ? 1 : 0);
  if (!width) return 0;
  let scale = 1;
  if (layer.type === 'path') {
    // A path's stroke is scaled with its data.
    const pw = layerNumber(layer.pathWidth);
    const ph = layerNumber(layer.pathHeight);
    scale = Math.max(pw > 0 ? box.width / pw : 1, ph > 0 ? box.height / ph : 1);
  }
  return (width / 2) * scale * (CORNERED.has(layer.type) ? 4 : 1);
}

// The area worth showing: everything the canvas draws, children included
// wherever they reach (strokes too), except where a clipping layer cuts them;
// null when nothing is drawn. Kept as running edges: a page may hold more
// layers than a call may take arguments.
export function drawingBounds(nodes) {
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  const visit = (item, parent, outer, clip) => {
    const layer = item.layer;
    if (layer.visible === false) return;
    const opacity = layerNumber(layer.opacity);
    if (opacity !== null && opacity <= 0) return;
    const local = layerMatrix(layer, parent);
    if (!local) return;
    const matrix = outer ? compose(outer, local) : local;
    const box = layerBox(layer);
    const clips = layer.clip === true && layer.type !== 'group';
    // A clipping layer cuts its own stroke as well as its children.
    const reach = clips ? 0 : strokeReach(layer, box);
    const own = mappedRect(matrix, -reach, -reach, box.width + reach, drawnHeight(layer, box) + reach);
    const shown = clip ? intersection(own, clip) : own;
    if (shown) {
      left = Math.min(left, shown.x);
      top = Math.min(top, shown.y);
      right = Math.max(right, shown.x + shown.width);
      bottom = Math.max(bottom, shown.y + shown.height);
    }
    let inner = clip;
    if (clips) {
      const outline = mappedRect(matrix, 0, 0, box.width, box.height);
      inner = clip ? intersection(outline, clip) : outline;
      if (!inner) return;
    }
    for (const child of item.children) visit(child, layer, matrix, inner);
  };
  for (const item of layerTree(nodes)) visit(item, null, null, null);
  return right < left ? null : { x: left, y: top, width: right - left, height: bottom - top };
}

function round(value) {
  return Math.round(value * 1000) / 1000;
}

// `fontCss` (@font-face rules) travels inside the drawing, so the fonts it
// names show wherever the file goes; `box` fixes the area drawn (frames of a
// moving drawing share one).
export function svgDocument(nodes, { background = null, padding = 0, fontCss = '', box: area = null } = {}) {
  const found = area ?? drawingBounds(nodes);
  const box = found && found.width > 0 && found.height > 0 ? found : { x: 0, y: 0, width: 960, height: 600 };
  const x = round(box.x - padding);
  const y = round(box.y - padding);
  const width = round(box.width + 2 * padding);
  const height = round(box.height + 2 * padding);
  const body = pageDrawing(nodes).map(elementText).join('');
  const fill = background ? `<rect x="${x}" y="${y}" width="${width}" height="${height}" fill="${escapeXml(background)}"></rect>` : '';
  const defs = fontCss ? `<defs><style>${escapeXml(fontCss)}</style></defs>` : '';
  return {
    width,
    height,
    text: `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="${x} ${y} ${width} ${height}">${defs}${fill}${body}</svg>`,
  };
}

export function pageSvg(page, options = {}) {
  return svgDocument(page.nodes, { background: pageBackground(page), ...options });
}

// The given layers and what hangs under them; a chosen layer whose parent is
// not chosen stands on its own.
export function scopedNodes(page, ids) {
  const keep = withDescendants(page.nodes, ids);
  return page.nodes.filter((layer) => keep.has(layer.id)).map((layer) => {
    if (ids.includes(layer.id) && typeof layer.parentId === 'string' && !keep.has(layer.parentId)) {
      const { parentId, ...rest } = layer;
      return rest;
    }
    return layer;
  });
}

// Only the given layers and what hangs under them.
export function layersSvg(page, ids, options = {}) {
  return svgDocument(scopedNodes(page, ids), options);
}
