// SVG text of a page or of some layers, built from the same element
// descriptions the canvas draws.

import { pageBackground, pageDrawing } from '../model/shapes.js';
import { layerBounds, layerTree, unionBounds } from '../model/geometry.js';
import { withDescendants } from '../model/edits.js';

const MARKUP = /[&<>"']/;
const ENTITIES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' };

export function escapeXml(text) {
  const value = String(text);
  return MARKUP.test(value) ? value.replace(/[&<>"']/g, (c) => ENTITIES[c]) : value;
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

// The area worth showing: the visible top-level layers, or a default box.
export function drawingBounds(nodes) {
  const roots = layerTree(nodes).map((item) => item.layer).filter((layer) => layer.visible !== false);
  return unionBounds(roots.map(layerBounds));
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
