// Pages of layers read from an outside design file (by a reader worker)
// turned into a new project. What arrives is checked field by field: only
// known layer kinds, finite numbers within bounds, "#rrggbb" colours, plain
// path data and cleaned texts come through, so a worker's answer can never
// put anything else into a document.

import { newDocument } from './document.js';
import { cleanText } from './text.js';

export const IMPORT_LIMITS = { pages: 100, layers: 20_000, depth: 32, path: 1 << 20, text: 10_000 };

const TYPES = new Set(['frame', 'group', 'rectangle', 'ellipse', 'polygon', 'star', 'text', 'path']);
const COLOUR = /^#[0-9a-f]{6}$/;
const PATH = /^[MLCZ0-9 .eE+-]*$/;
const NUMBERS = ['x', 'y', 'width', 'height', 'rotation', 'radius', 'strokeWidth', 'fontSize', 'pathWidth', 'pathHeight', 'pointCount', 'innerRadius'];

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : null);
const bounded = (v) => typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= 1_000_000;

function layerFields(record) {
  const layer = { type: record.type, name: cleanText(record.name, 512) };
  for (const key of NUMBERS) if (bounded(record[key])) layer[key] = record[key];
  layer.x ??= 0;
  layer.y ??= 0;
  layer.width = Math.max(0, layer.width ?? 0);
  layer.height = Math.max(0, layer.height ?? 0);
  for (const key of ['fill', 'stroke']) {
    if (record[key] === 'none' || (typeof record[key] === 'string' && COLOUR.test(record[key]))) layer[key] = record[key];
  }
  if (bounded(record.opacity)) layer.opacity = Math.min(1, Math.max(0, record.opacity));
  for (const key of ['flipX', 'flipY']) if (record[key] === true) layer[key] = true;
  if (record.visible === false) layer.visible = false;
  if (record.fillRule === 'evenodd') layer.fillRule = 'evenodd';
  if (layer.type === 'text') {
    layer.text = cleanText(record.text, IMPORT_LIMITS.text);
    layer.fontFamily = 'DejaVu Sans';
    layer.fill ??= '#000000';
  }
  if (layer.type === 'path') {
    if (typeof record.path !== 'string' || record.path.length > IMPORT_LIMITS.path || !PATH.test(record.path)) return null;
    layer.path = record.path;
  }
  if (!layer.name) layer.name = layer.type[0].toUpperCase() + layer.type.slice(1);
  return layer;
}

// The layers of one page, flattened with parent links; counts into `tally`.
function pageNodes(records, ids, tally) {
  const nodes = [];
  const visit = (list, parentId, depth) => {
    if (!Array.isArray(list) || depth > IMPORT_LIMITS.depth) return;
    for (const value of list) {
      const record = obj(value);
      if (!record || !TYPES.has(record.type)) continue;
      if (tally.layers >= IMPORT_LIMITS.layers) {
        tally.dropped += 1;
        continue;
      }
      const layer = layerFields(record);
      if (!layer) continue;
      tally.layers += 1;
      layer.id = ids.layer();
      if (parentId) layer.parentId = parentId;
      nodes.push(layer);
      if (layer.type === 'frame' || layer.type === 'group') visit(record.children, layer.id, depth + 1);
    }
  };
  visit(records, null, 0);
  return nodes;
}

// A new project named `name` from a reader's { pages: [{ name, layers }] };
// null when nothing usable arrived.
export function designProject(result, { name, ids }) {
  const pages = Array.isArray(obj(result)?.pages) ? result.pages.slice(0, IMPORT_LIMITS.pages).map(obj).filter(Boolean) : [];
  if (!pages.length) return null;
  const tally = { layers: 0, dropped: 0 };
  const doc = newDocument('new', ids);
  doc.name = cleanText(name, 512) || 'Imported design';
  doc.pages = pages.map((page, index) => ({
    id: ids.page(),
    name: cleanText(page.name, 512) || `Page ${index + 1}`,
    nodes: pageNodes(page.layers, ids, tally),
  }));
  return doc;
}

// One sentence about what a reader found, for its review.
export function describeDesign(result) {
  const pages = Array.isArray(obj(result)?.pages) ? result.pages.map(obj).filter(Boolean) : [];
  let layers = 0;
  const count = (list, depth) => {
    if (!Array.isArray(list) || depth > IMPORT_LIMITS.depth) return;
    for (const layer of list) {
      if (!obj(layer)) continue;
      layers += 1;
      count(layer.children, depth + 1);
    }
  };
  for (const page of pages) count(page.layers, 0);
  const plural = (n, word) => `${n} ${word}${n === 1 ? '' : 's'}`;
  const parts = [`${plural(pages.length, 'page')} with ${plural(layers, 'layer')}.`];
  const skipped = Number.isInteger(result?.skipped) ? result.skipped : 0;
  if (skipped > 0) parts.push(`${plural(skipped, 'item')} (text, pictures or other kinds) cannot be converted and will be left out.`);
  if (result?.truncated === true) parts.push('The file draws more than can be imported; the rest is left out.');
  return parts.join(' ');
}
