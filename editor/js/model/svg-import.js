// SVG that arrives from outside (the clipboard): recognising an SVG document
// in plain text, and turning its simple shapes into editable layers. The SVG
// is only ever read as data: elements are looked at through their names,
// attributes and text, never inserted into the page.

import { parseHex } from './color.js';

const XML_PROLOGUE = /^\s*(<\?xml[^>]*\?>\s*)?(<!--[\s\S]*?-->\s*|<!DOCTYPE[^>]*>\s*)*/i;

// Text whose whole content is one <svg> element (an XML declaration,
// comments and a doctype may come first).
export function isSvgDocument(text) {
  if (typeof text !== 'string') return false;
  const body = text.replace(XML_PROLOGUE, '').trimEnd();
  return /^<svg[\s>/]/i.test(body) && (/<\/svg>$/i.test(body) || /^<svg[^<>]*\/>$/i.test(body));
}

const MAX_LAYERS = 2000;

function number(element, name, fallback = 0) {
  const value = Number.parseFloat(element.getAttribute(name) ?? '');
  return Number.isFinite(value) ? value : fallback;
}

function paint(element, name) {
  const value = (element.getAttribute(name) ?? '').trim();
  if (value === 'none') return '';
  return parseHex(value) ? value.toLowerCase() : undefined;
}

function shapeOf(element) {
  const tag = (element.localName ?? element.tagName ?? '').toLowerCase();
  const fill = paint(element, 'fill');
  const stroke = paint(element, 'stroke');
  const colours = { ...(fill !== undefined ? { fill } : {}), ...(stroke !== undefined ? { stroke } : {}) };
  switch (tag) {
    case 'rect':
      return { type: 'rectangle', x: number(element, 'x'), y: number(element, 'y'),
        width: number(element, 'width'), height: number(element, 'height'), ...colours };
    case 'circle': {
      const r = number(element, 'r');
      return { type: 'ellipse', x: number(element, 'cx') - r, y: number(element, 'cy') - r, width: 2 * r, height: 2 * r, ...colours };
    }
    case 'ellipse': {
      const rx = number(element, 'rx'), ry = number(element, 'ry');
      return { type: 'ellipse', x: number(element, 'cx') - rx, y: number(element, 'cy') - ry, width: 2 * rx, height: 2 * ry, ...colours };
    }
    case 'text': {
      const text = (element.textContent ?? '').trim();
      if (!text) return null;
      const fontSize = number(element, 'font-size', 16);
      return { type: 'text', x: number(element, 'x'), y: number(element, 'y') - fontSize, width: Math.max(1, text.length * fontSize * 0.6),
        height: fontSize * 1.3, fontSize, text, ...(fill ? { fill } : {}) };
    }
    default:
      return null;
  }
}

// The rectangles, circles, ellipses and texts of an SVG tree, in document
// order, as layer fields in the SVG's own coordinates. Groups are entered;
// an element with a transform is left out rather than placed wrongly.
export function svgShapes(root) {
  const shapes = [];
  const visit = (element) => {
    if (shapes.length >= MAX_LAYERS || element.getAttribute?.('transform')) return;
    const shape = shapeOf(element);
    if (shape) {
      if (shape.width >= 0 && shape.height >= 0) shapes.push(shape);
      return;
    }
    for (const child of element.children ?? []) visit(child);
  };
  for (const child of root.children ?? []) visit(child);
  return shapes;
}

// The shapes moved together so their bounds are centred on `centre`.
export function placeShapes(shapes, centre) {
  if (!shapes.length) return [];
  const left = Math.min(...shapes.map((s) => s.x)), top = Math.min(...shapes.map((s) => s.y));
  const right = Math.max(...shapes.map((s) => s.x + s.width)), bottom = Math.max(...shapes.map((s) => s.y + s.height));
  const dx = centre.x - (left + right) / 2, dy = centre.y - (top + bottom) / 2;
  return shapes.map((shape) => ({ ...shape, x: Math.round(shape.x + dx), y: Math.round(shape.y + dy) }));
}

const MAX_SIDE = 8192;
const USER_LENGTH = /^\s*(\d*\.?\d+(?:e[+-]?\d+)?)\s*(?:px)?\s*$/i;

// The size an SVG gives itself when it comes in as one image: its width and
// height in user units (no unit or px), a missing one from the viewBox's
// proportions, or the viewBox's size; null when it gives none (percentages
// and other units say nothing about pixels). At most 8192 on a side.
export function svgSize(root) {
  const length = (name) => {
    const match = USER_LENGTH.exec(root.getAttribute?.(name) ?? '');
    return match ? Number(match[1]) : null;
  };
  let width = length('width');
  let height = length('height');
  const box = (root.getAttribute?.('viewBox') ?? '').trim().split(/[\s,]+/).map(Number);
  if (box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0) {
    if (width === null && height === null) [width, height] = [box[2], box[3]];
    else if (width === null) width = (height * box[2]) / box[3];
    else if (height === null) height = (width * box[3]) / box[2];
  }
  if (!(width > 0 && height > 0 && Number.isFinite(width) && Number.isFinite(height))) return null;
  const scale = Math.min(1, MAX_SIDE / Math.max(width, height));
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}
