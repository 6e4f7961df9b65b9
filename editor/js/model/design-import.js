// Pages of layers read from an outside design file (by a reader worker)
// turned into a new project. What arrives is checked field by field: only
// known layer kinds, finite numbers within bounds, "#rrggbb" colours, plain
// path data and cleaned texts come through, so a worker's answer can never
// put anything else into a document.

import { newDocument } from './document.js';
import { cleanText } from './text.js';
import { bytesToBase64, imageMime } from './base64.js';
import { isPageHex } from './color.js';

export const IMPORT_LIMITS = {
  pages: 100, layers: 20_000, depth: 32, path: 1 << 20, text: 10_000, stops: 256,
  pictureBytes: 16 << 20, picturesBytes: 64 << 20,
};

const TYPES = new Set(['frame', 'group', 'rectangle', 'ellipse', 'polygon', 'star', 'text', 'path', 'image']);
const PICTURES = new Set(['image/png', 'image/jpeg']);
// The family a text falls back to when its own is not installed.
export const FALLBACK_FAMILY = 'DejaVu Sans';
// Families that PDF's standard fonts stand for, by the names they go by.
const STANDARD_FAMILIES = [
  [/^(helvetica|arial)/, ['Liberation Sans', 'Nimbus Sans', 'Arial', 'Helvetica']],
  [/^(times|timesnewroman)/, ['Liberation Serif', 'Nimbus Roman', 'Times New Roman', 'DejaVu Serif']],
  [/^(courier|couriernew)/, ['Liberation Mono', 'Nimbus Mono PS', 'Courier New', 'DejaVu Sans Mono']],
];
const PATH = /^[MLCZ0-9 .eE+-]*$/;
const NUMBERS = ['x', 'y', 'width', 'height', 'rotation', 'radius', 'strokeWidth', 'fontSize', 'pathWidth', 'pathHeight', 'pointCount', 'innerRadius'];

const obj = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : null);
const bounded = (v) => typeof v === 'number' && Number.isFinite(v) && Math.abs(v) <= 1_000_000;

const familyKey = (name) => String(name).toLowerCase().replace(/[\s_-]/g, '');

// The installed family (spelled as the list spells it) that a family name
// from a file stands for, matching without case or spaces ("Deja Vu Sans"
// is "DejaVu Sans"); the fallback when none is installed or the list is
// unknown.
export function installedFamily(name, families) {
  if (typeof name !== 'string' || !Array.isArray(families)) return FALLBACK_FAMILY;
  const byKey = new Map(families.filter((f) => typeof f === 'string').map((f) => [familyKey(f), f]));
  const key = familyKey(name);
  if (byKey.has(key)) return byKey.get(key);
  const standard = STANDARD_FAMILIES.find(([pattern]) => pattern.test(key));
  for (const candidate of standard?.[1] ?? []) if (byKey.has(familyKey(candidate))) return byKey.get(familyKey(candidate));
  return FALLBACK_FAMILY;
}

const colour = isPageHex;
const unit = (v) => Math.min(1, Math.max(0, v));

// A gradient paint's fields, or null when it is not one.
function gradientFields(paint) {
  if (!obj(paint) || (paint.type !== 'linear' && paint.type !== 'radial') || !Array.isArray(paint.stops)) return null;
  const stops = paint.stops.slice(0, IMPORT_LIMITS.stops).map(obj)
    .filter((stop) => stop && bounded(stop.position) && colour(stop.color))
    .map((stop) => ({ position: unit(stop.position), color: stop.color, opacity: bounded(stop.opacity) ? unit(stop.opacity) : 1 }));
  if (stops.length < 2) return null;
  const fields = { type: paint.type, stops };
  const keys = paint.type === 'linear' ? ['angle'] : ['cx', 'cy', 'radius'];
  for (const key of keys) fields[key] = bounded(paint[key]) ? paint[key] : paint.type === 'linear' ? 0 : 0.5;
  if (paint.type === 'radial') fields.radius = Math.max(0, fields.radius);
  return fields;
}

// A picture's bytes as a data URL, when they are a PNG or JPEG within bounds
// and the import's picture budget (`tally.pictureBytes`) allows them.
function pictureUrl(picture, tally) {
  const bytes = obj(picture)?.bytes;
  if (!(bytes instanceof Uint8Array) || bytes.length > IMPORT_LIMITS.pictureBytes) return null;
  const mime = imageMime(bytes);
  if (!PICTURES.has(mime) || tally.pictureBytes + bytes.length > IMPORT_LIMITS.picturesBytes) return null;
  tally.pictureBytes += bytes.length;
  return `data:${mime};base64,${bytesToBase64(bytes)}`;
}

function layerFields(record, tally) {
  const layer = { type: record.type, name: cleanText(record.name, 512) };
  for (const key of NUMBERS) if (bounded(record[key])) layer[key] = record[key];
  layer.x ??= 0;
  layer.y ??= 0;
  layer.width = Math.max(0, layer.width ?? 0);
  layer.height = Math.max(0, layer.height ?? 0);
  for (const key of ['fill', 'stroke']) {
    if (record[key] === 'none' || isPageHex(record[key])) layer[key] = record[key];
  }
  if (bounded(record.opacity)) layer.opacity = Math.min(1, Math.max(0, record.opacity));
  for (const key of ['flipX', 'flipY']) if (record[key] === true) layer[key] = true;
  if (record.visible === false) layer.visible = false;
  if (record.fillRule === 'evenodd') layer.fillRule = 'evenodd';
  if (layer.type === 'text') {
    layer.text = cleanText(record.text, IMPORT_LIMITS.text);
    layer.fontFamily = installedFamily(record.fontFamily, tally.families);
    layer.fill ??= '#000000';
    if (Number.isInteger(record.fontWeight) && record.fontWeight >= 100 && record.fontWeight <= 900) layer.fontWeight = record.fontWeight;
    if (record.fontStyle === 'italic') layer.fontStyle = 'italic';
    if (record.textResize === 'auto-width') layer.textResize = 'auto-width';
  }
  if (layer.type === 'image') {
    layer.image = pictureUrl(record.picture, tally);
    if (!layer.image) return null;
  }
  if (Array.isArray(record.paints) && layer.type !== 'text') {
    const paints = record.paints.slice(0, 1).map(gradientFields).filter(Boolean);
    if (paints.length) layer.paints = paints;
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
      const layer = layerFields(record, tally);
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
// null when nothing usable arrived. `families` lists the installed font
// families texts may use (others fall back).
export function designProject(result, { name, ids, families = null }) {
  const pages = Array.isArray(obj(result)?.pages) ? result.pages.slice(0, IMPORT_LIMITS.pages).map(obj).filter(Boolean) : [];
  if (!pages.length) return null;
  const tally = { layers: 0, dropped: 0, pictureBytes: 0, families };
  const doc = newDocument('new', ids);
  doc.name = cleanText(name, 512) || 'Imported design';
  doc.pages = pages.map((page, index) => ({
    id: ids.page(),
    name: cleanText(page.name, 512) || `Page ${index + 1}`,
    nodes: pageNodes(page.layers, ids, tally),
  }));
  return doc;
}

// What a reader could not convert, by kind: [one, several].
const LEFT_OUT = {
  shadings: ['a shading of an unsupported type', 'shadings of an unsupported type'],
  tilingPatterns: ['a fill with a tiling pattern', 'fills with a tiling pattern'],
  type3Fonts: ['a Type 3 font', 'Type 3 fonts'],
  unmappedFonts: ['a font whose characters cannot be read', 'fonts whose characters cannot be read'],
  pictures: ['a picture in an unsupported format', 'pictures in an unsupported format'],
  inlinePictures: ['an inline picture', 'inline pictures'],
  softMasks: ['a soft mask', 'soft masks'],
};

const listed = (items) => (items.length < 2 ? items.join('') : `${items.slice(0, -1).join(', ')} and ${items.at(-1)}`);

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
  const leftOut = Object.entries(LEFT_OUT)
    .map(([kind, [one, many]]) => [result?.leftOut?.[kind], one, many])
    .filter(([count]) => Number.isInteger(count) && count > 0)
    .map(([count, one, many]) => (count === 1 ? one : `${count} ${many}`));
  if (leftOut.length) parts.push(`Left out, since they cannot be converted: ${listed(leftOut)}.`);
  if (result?.truncated === true) parts.push('The file draws more than can be imported; the rest is left out.');
  return parts.join(' ');
}
