// Shared colour styles: named paint styles in the document's "styles" list
// ({id, type: 'paint', name, color}) that layers link to through
// `styleIds.paint`. A linked layer keeps the style's colour in its own "fill",
// so every reader of a fill sees the colour without knowing styles.

import { mapPage } from './edits.js';
import { safeColor, typedHex } from './color.js';
import { cleanText } from './text.js';

const MAX_NAME = 256;

// The document's usable paint styles, in order.
export function paintStyles(doc) {
  return Array.isArray(doc.styles)
    ? doc.styles.filter((s) => s && typeof s === 'object' && s.type === 'paint' && typeof s.id === 'string' && typeof s.name === 'string')
    : [];
}

export function paintStyleOf(doc, layer) {
  const id = layer?.styleIds && typeof layer.styleIds === 'object' ? layer.styleIds.paint : undefined;
  return typeof id === 'string' ? paintStyles(doc).find((s) => s.id === id) ?? null : null;
}

export function styleName(text) {
  return cleanText(String(text ?? ''), MAX_NAME).trim();
}

function unlinked(layer) {
  if (!layer.styleIds || typeof layer.styleIds !== 'object' || !('paint' in layer.styleIds)) return layer;
  const { paint, ...others } = layer.styleIds;
  const { styleIds, ...rest } = layer;
  return Object.keys(others).length ? { ...rest, styleIds: others } : rest;
}

function linked(layer, style) {
  const styleIds = layer.styleIds && typeof layer.styleIds === 'object' ? layer.styleIds : {};
  return { ...layer, fill: style.color, styleIds: { ...styleIds, paint: style.id } };
}

function onLayers(doc, pageId, ids, fn) {
  const wanted = new Set(ids);
  return mapPage(doc, pageId, (page) => {
    let changed = false;
    const nodes = page.nodes.map((layer) => {
      if (!wanted.has(layer.id)) return layer;
      const next = fn(layer);
      if (next !== layer) changed = true;
      return next;
    });
    return changed ? { ...page, nodes } : page;
  });
}

// A plain colour on the layers' paint `key`: a fill set by hand leaves its style.
export function setPaint(doc, pageId, ids, key, color) {
  const value = safeColor(color);
  if (!value) return doc;
  return onLayers(doc, pageId, ids, (layer) => {
    const free = key === 'fill' ? unlinked(layer) : layer;
    return free[key] === value && free === layer ? layer : { ...free, [key]: value };
  });
}

// A new paint style of `color` named `name`, with the layers linked to it.
export function createPaintStyle(doc, pageId, ids, { id, name, color }) {
  const hex = typedHex(color);
  const label = styleName(name);
  if (!hex || !label) return doc;
  const style = { id, type: 'paint', name: label, color: hex };
  const styles = Array.isArray(doc.styles) ? doc.styles : [];
  return onLayers({ ...doc, styles: [...styles, style] }, pageId, ids, (layer) => linked(layer, style));
}

export function applyPaintStyle(doc, pageId, ids, styleId) {
  const style = paintStyles(doc).find((s) => s.id === styleId);
  if (!style) return doc;
  return onLayers(doc, pageId, ids, (layer) => (layer.fill === style.color && layer.styleIds?.paint === style.id ? layer : linked(layer, style)));
}

export function detachPaintStyle(doc, pageId, ids) {
  return onLayers(doc, pageId, ids, unlinked);
}

// The style's new colour, on the style and on every layer linked to it, on
// every page.
export function setStyleColor(doc, styleId, color) {
  const hex = typedHex(color);
  const style = paintStyles(doc).find((s) => s.id === styleId);
  if (!hex || !style || style.color === hex) return doc;
  const next = { ...style, color: hex };
  let pages = doc.pages;
  for (const page of doc.pages) {
    const ids = page.nodes.filter((layer) => layer.styleIds?.paint === styleId).map((layer) => layer.id);
    if (ids.length) pages = onLayers({ ...doc, pages }, page.id, ids, (layer) => linked(layer, next)).pages;
  }
  return { ...doc, pages, styles: doc.styles.map((s) => (s === style ? next : s)) };
}
