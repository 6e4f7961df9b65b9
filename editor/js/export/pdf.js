// A small PDF writer for document exports and printing: one PDF page per
// document page, sized to its drawing, with rectangles, ellipses, polygons,
// lines and text (in the standard Helvetica font, Latin-1 only). Pictures,
// path layers, gradients and transparency are not drawn.

import { layerBox, layerMatrix, layerNumber, layerTree } from '../model/geometry.js';
import { fillColor, pageBackground, shapeOf, strokeOf } from '../model/shapes.js';
import { drawingBounds } from './svg.js';

const NAMED = {
  black: [0, 0, 0], white: [1, 1, 1], red: [1, 0, 0], green: [0, 0.5, 0], blue: [0, 0, 1],
  gray: [0.5, 0.5, 0.5], grey: [0.5, 0.5, 0.5], orange: [1, 0.647, 0], yellow: [1, 1, 0], purple: [0.5, 0, 0.5],
};

// [r, g, b] in 0…1, or null for colours this writer cannot show.
export function rgbOf(color) {
  if (typeof color !== 'string') return null;
  const text = color.trim().toLowerCase();
  let m = /^#([0-9a-f]{3,4})$/.exec(text);
  if (m) return [...m[1].slice(0, 3)].map((c) => parseInt(c + c, 16) / 255);
  m = /^#([0-9a-f]{6})(?:[0-9a-f]{2})?$/.exec(text);
  if (m) return [0, 2, 4].map((i) => parseInt(m[1].slice(i, i + 2), 16) / 255);
  m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)/.exec(text);
  if (m) return [m[1], m[2], m[3]].map((v) => Math.min(1, Math.max(0, Number(v) / 255)));
  return NAMED[text] ?? null;
}

function num(value) {
  const rounded = Math.round(value * 1000) / 1000;
  return String(Object.is(rounded, -0) ? 0 : rounded);
}

function pdfString(text) {
  let out = '';
  for (const ch of text) {
    const c = ch.codePointAt(0);
    const byte = c <= 0xff ? c : 0x3f;
    if (byte === 0x28 || byte === 0x29 || byte === 0x5c) out += `\\${String.fromCharCode(byte)}`;
    else if (byte < 0x20) out += ' ';
    else out += String.fromCharCode(byte);
  }
  return `(${out})`;
}

const K = 0.5522847498;

function ellipsePath(w, h) {
  const rx = w / 2;
  const ry = h / 2;
  const ox = rx * K;
  const oy = ry * K;
  return [
    `${num(w)} ${num(ry)} m`,
    `${num(w)} ${num(ry + oy)} ${num(rx + ox)} ${num(h)} ${num(rx)} ${num(h)} c`,
    `${num(rx - ox)} ${num(h)} 0 ${num(ry + oy)} 0 ${num(ry)} c`,
    `0 ${num(ry - oy)} ${num(rx - ox)} 0 ${num(rx)} 0 c`,
    `${num(rx + ox)} 0 ${num(w)} ${num(ry - oy)} ${num(w)} ${num(ry)} c`,
    'h',
  ].join('\n');
}

function roundedRectPath(w, h, r) {
  if (r <= 0) return `0 0 ${num(w)} ${num(h)} re`;
  const o = r * (1 - K);
  return [
    `${num(r)} 0 m`, `${num(w - r)} 0 l`, `${num(w - o)} 0 ${num(w)} ${num(o)} ${num(w)} ${num(r)} c`,
    `${num(w)} ${num(h - r)} l`, `${num(w)} ${num(h - o)} ${num(w - o)} ${num(h)} ${num(w - r)} ${num(h)} c`,
    `${num(r)} ${num(h)} l`, `${num(o)} ${num(h)} 0 ${num(h - o)} 0 ${num(h - r)} c`,
    `0 ${num(r)} l`, `0 ${num(o)} ${num(o)} 0 ${num(r)} 0 c`, 'h',
  ].join('\n');
}

function polygonPath(layer, w, h) {
  const star = layer.type === 'star';
  const count = Math.min(100, Math.max(3, Math.trunc(layerNumber(layer.pointCount) ?? (star ? 5 : 6))));
  const inner = Math.min(0.99, Math.max(0.01, layerNumber(layer.innerRadius) ?? 0.43));
  const vertices = star ? count * 2 : count;
  const ops = [];
  for (let i = 0; i < vertices; i += 1) {
    const a = (i * 2 * Math.PI) / vertices - Math.PI / 2;
    const r = star && i % 2 === 1 ? inner : 1;
    ops.push(`${num(w / 2 + r * Math.cos(a) * w / 2)} ${num(h / 2 + r * Math.sin(a) * h / 2)} ${i === 0 ? 'm' : 'l'}`);
  }
  ops.push('h');
  return ops.join('\n');
}

function paintOps(path, fill, stroke, canFill = true) {
  const f = canFill && fill ? rgbOf(fill) : null;
  const s = stroke ? rgbOf(stroke.color) : null;
  if (!f && !s) return [];
  const ops = [];
  if (f) ops.push(`${f.map(num).join(' ')} rg`);
  if (s) ops.push(`${s.map(num).join(' ')} RG`, `${num(stroke.width)} w`);
  ops.push(path, f && s ? 'B' : f ? 'f' : 'S');
  return ops;
}

function layerOps(layer, box) {
  const { width: w, height: h } = box;
  switch (layer.type) {
    case 'group':
    case 'slice':
    case 'path':
      return [];
    case 'text': {
      // The lines the canvas draws, each at its baseline.
      const drawn = shapeOf(layer);
      if (!drawn) return [];
      const size = drawn.attrs['font-size'];
      const color = rgbOf(fillColor(layer) ?? '#000000') ?? [0, 0, 0];
      const ops = [`${color.map(num).join(' ')} rg`];
      for (const line of drawn.children) {
        ops.push(`q 1 0 0 -1 0 ${line.attrs.y} cm BT /F1 ${size} Tf 0 0 Td ${pdfString(line.text)} Tj ET Q`);
      }
      return ops;
    }
    case 'ellipse':
      return paintOps(ellipsePath(w, h), fillColor(layer), strokeOf(layer));
    case 'line':
    case 'arrow':
      return paintOps(`0 0 m ${num(w)} ${num(h)} l`, null, strokeOf(layer) ?? { color: '#000000', width: 1 }, false);
    case 'polygon':
    case 'star':
      return paintOps(polygonPath(layer, w, h), fillColor(layer), strokeOf(layer));
    default: {
      const radius = Math.min(Math.max(layerNumber(layer.radius) ?? 0, 0), Math.min(w, h) / 2);
      return paintOps(roundedRectPath(w, h, radius), fillColor(layer), strokeOf(layer));
    }
  }
}

function pageContent(page, bounds) {
  const ops = [`1 0 0 -1 ${num(-bounds.x)} ${num(bounds.y + bounds.height)} cm`];
  const background = rgbOf(pageBackground(page));
  if (background) ops.push(`${background.map(num).join(' ')} rg`, `${num(bounds.x)} ${num(bounds.y)} ${num(bounds.width)} ${num(bounds.height)} re f`);
  const walk = (item, parent) => {
    const { layer } = item;
    if (layer.visible === false) return;
    const opacity = layerNumber(layer.opacity);
    if (opacity !== null && opacity <= 0) return;
    const matrix = layerMatrix(layer, parent);
    if (!matrix) return;
    ops.push('q', `${matrix.map(num).join(' ')} cm`, ...layerOps(layer, layerBox(layer)));
    item.children.forEach((child) => walk(child, layer));
    ops.push('Q');
  };
  layerTree(page.nodes).forEach((item) => walk(item, null));
  return ops.join('\n');
}

// The PDF file of a document's pages, as bytes.
export function documentPdf(doc, { title = doc.name } = {}) {
  const objects = [];
  const add = (body) => {
    objects.push(body);
    return objects.length;
  };
  const catalog = add(null);
  const pagesRef = add(null);
  const font = add('<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>');
  const kids = [];
  for (const page of doc.pages) {
    const found = drawingBounds(page.nodes);
    const bounds = found && found.width > 0 && found.height > 0 ? found : { x: 0, y: 0, width: 960, height: 600 };
    const content = pageContent(page, bounds);
    const stream = add(`<< /Length ${content.length} >>\nstream\n${content}\nendstream`);
    kids.push(add(`<< /Type /Page /Parent ${pagesRef} 0 R /MediaBox [0 0 ${num(bounds.width)} ${num(bounds.height)}] /Resources << /Font << /F1 ${font} 0 R >> >> /Contents ${stream} 0 R >>`));
  }
  objects[catalog - 1] = `<< /Type /Catalog /Pages ${pagesRef} 0 R >>`;
  objects[pagesRef - 1] = `<< /Type /Pages /Kids [${kids.map((k) => `${k} 0 R`).join(' ')}] /Count ${kids.length} >>`;
  const info = add(`<< /Title ${pdfString(title || 'Zorla project')} /Creator (Zorla) >>`);

  let out = '%PDF-1.4\n%\xe2\xe3\xcf\xd3\n';
  const offsets = [];
  objects.forEach((body, i) => {
    offsets.push(out.length);
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  out += offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('');
  out += `trailer\n<< /Size ${objects.length + 1} /Root ${catalog} 0 R /Info ${info} 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  const bytes = new Uint8Array(out.length);
  for (let i = 0; i < out.length; i += 1) bytes[i] = out.charCodeAt(i);
  return bytes;
}
