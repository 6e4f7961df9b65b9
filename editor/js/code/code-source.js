// Code layers as data: the source a layer of type "code" carries, the
// preview picture stored as its image paint, and the paint list a guest
// frame sends back, checked before anything is drawn from it.

import { parseHex } from '../model/color.js';

const MAX_SOURCE = 200_000;
const MAX_ITEMS = 4000;
const MAX_WORD = 1000;
const MAX_FONT = 200;
const MAX_IMAGE = 8_000_000;
const FAR = 100_000;
const COLOUR = /^(?:rgba?\([0-9.,%\s/]*\)|transparent)$/i;
const FONT = /^[\p{L}\p{N}\s,.'"%_-]*$/u;
const PNG = /^data:image\/png;base64,[A-Za-z0-9+/]*={0,2}$/;
export const PREVIEW_PAINT_ID = 'code-preview';

const text = (value) => (typeof value === 'string' ? value.slice(0, MAX_SOURCE) : '');

// The layer's code source with every key in place, or null for a layer that
// is not a code layer.
export function codeSourceOf(layer) {
  if (!layer || layer.type !== 'code') return null;
  const code = layer.code && typeof layer.code === 'object' && !Array.isArray(layer.code) ? layer.code : {};
  return {
    version: 1,
    html: text(code.html),
    css: text(code.css),
    js: text(code.js),
    properties: Array.isArray(code.properties) ? code.properties : [],
    values: code.values && typeof code.values === 'object' && !Array.isArray(code.values) ? code.values : {},
    preview: typeof code.preview === 'string' ? code.preview : 'none',
  };
}

// The layer with new source and, when given, a new preview as its image
// paint; its other paints stay behind the preview.
export function withCode(layer, source, preview = null) {
  const code = { ...codeSourceOf(layer), html: text(source.html), css: text(source.css), js: text(source.js) };
  if (!preview) return { ...layer, code };
  const others = (Array.isArray(layer.paints) ? layer.paints : []).filter((p) => !(p && p.type === 'image'));
  const paint = { id: PREVIEW_PAINT_ID, type: 'image', visible: true, opacity: 1, scaleMode: 'fill', image: preview };
  return { ...layer, code: { ...code, preview: 'image' }, paints: [paint, ...others] };
}

const number = (value) => typeof value === 'number' && Number.isFinite(value) && Math.abs(value) <= FAR;
const size = (value) => number(value) && value >= 0;
const colour = (value) => typeof value === 'string' && value.length <= 64 && (parseHex(value) !== null || COLOUR.test(value.trim()));
const placed = (item) => number(item.x) && number(item.y) && size(item.width) && size(item.height);

function checkItem(item) {
  if (!item || typeof item !== 'object' || !placed(item)) return null;
  const at = { x: item.x, y: item.y, width: item.width, height: item.height };
  switch (item.kind) {
    case 'box': {
      if (!colour(item.background) || !Array.isArray(item.radius) || item.radius.length !== 4 || !item.radius.every(size)) return null;
      if (!Array.isArray(item.borders) || item.borders.length !== 4) return null;
      const borders = item.borders.map((b) => (b && size(b.width) && colour(b.color) && typeof b.style === 'string'
        ? { width: b.width, color: b.color.trim(), style: b.style.slice(0, 16) } : null));
      if (borders.includes(null)) return null;
      return { kind: 'box', ...at, background: item.background.trim(), radius: [...item.radius], borders };
    }
    case 'text':
      if (typeof item.text !== 'string' || item.text.length > MAX_WORD || !colour(item.color)) return null;
      if (typeof item.font !== 'string' || item.font.length > MAX_FONT || !FONT.test(item.font)) return null;
      return { kind: 'text', ...at, text: item.text, font: item.font, color: item.color.trim() };
    case 'canvas':
      if (typeof item.image !== 'string' || item.image.length > MAX_IMAGE || !PNG.test(item.image)) return null;
      return { kind: 'canvas', ...at, image: item.image };
    default:
      return null;
  }
}

// The items of a guest's paint list, each checked and copied, or null when
// the list or any item in it is not what a guest sends.
export function checkPaintList(items) {
  if (!Array.isArray(items) || items.length > MAX_ITEMS) return null;
  const checked = items.map(checkItem);
  return checked.includes(null) ? null : checked;
}

// A guest's finished picture: a PNG data URL within bounds, or null.
export function checkPreview(image) {
  return typeof image === 'string' && image.length <= MAX_IMAGE && PNG.test(image) ? image : null;
}
