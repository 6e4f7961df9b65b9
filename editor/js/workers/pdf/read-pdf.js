// A PDF file read into its pages' drawings: each page's size (its crop box,
// else its media box, in points) and the shapes its content paints.

import { PdfDocument, PdfStream } from './document.js';
import { CONTENT_LIMITS, playContent } from './content.js';

const MAX_CONTENT = 16 << 20;
const MAX_SIDE = 100_000;

function pageBox(page) {
  for (const box of [page.CropBox, page.MediaBox]) {
    if (Array.isArray(box) && box.length === 4 && box.every((v) => typeof v === 'number' && Number.isFinite(v))) {
      const [x0, y0, x1, y1] = box;
      const b = [Math.min(x0, x1), Math.min(y0, y1), Math.max(x0, x1), Math.max(y0, y1)];
      if (b[2] > b[0] && b[3] > b[1] && b[2] - b[0] <= MAX_SIDE && b[3] - b[1] <= MAX_SIDE) return b;
    }
  }
  return [0, 0, 612, 792];
}

// The page's content streams, decoded and joined; streams that cannot be
// decoded are left out.
async function pageContent(doc, page) {
  const contents = await doc.resolve(page.dict.get('Contents'));
  const parts = [];
  let total = 0;
  for (const item of Array.isArray(contents) ? contents.slice(0, 1024) : [contents]) {
    const stream = await doc.resolve(item);
    if (!(stream instanceof PdfStream)) continue;
    try {
      const data = await doc.decode(stream);
      total += data.length + 1;
      if (total > MAX_CONTENT) throw new Error('A page of the PDF file is too large.');
      parts.push(data);
    } catch (error) {
      if (total > MAX_CONTENT) throw error;
    }
  }
  const joined = new Uint8Array(total);
  let at = 0;
  for (const part of parts) {
    joined.set(part, at);
    joined[at + part.length] = 10;
    at += part.length + 1;
  }
  return joined;
}

// { pages: [{ width, height, items }], leftOut, truncated }; throws with a
// sentence when the file cannot be read at all. `leftOut` counts what could
// not be converted, by kind.
export async function readPdf(bytes) {
  const doc = await new PdfDocument(bytes).open();
  const pages = await doc.pages();
  if (!pages.length) throw new Error('The PDF file has no pages.');
  const budget = { operators: CONTENT_LIMITS.operators };
  const caches = { fonts: new Map(), pictures: new Map(), shadings: new Map() };
  const out = { pages: [], leftOut: {}, truncated: false };
  // Fonts and masks are counted once however many pages use them.
  const seen = { type3Fonts: new Set(), unmappedFonts: new Set(), softMasks: new Set() };
  for (const page of pages) {
    const box = pageBox(page);
    const drawn = await playContent(doc, await pageContent(doc, page), { box, resources: page.Resources, budget, caches });
    out.pages.push({ width: box[2] - box[0], height: box[3] - box[1], items: drawn.items });
    for (const [kind, count] of Object.entries(drawn.leftOut)) {
      if (count instanceof Set) for (const item of count) seen[kind].add(item);
      else out.leftOut[kind] = (out.leftOut[kind] ?? 0) + count;
    }
    out.truncated ||= drawn.truncated;
  }
  for (const [kind, set] of Object.entries(seen)) out.leftOut[kind] = set.size;
  for (const kind of Object.keys(out.leftOut)) if (!out.leftOut[kind]) delete out.leftOut[kind];
  return out;
}

// An item of a page as a layer of the design; shapes and pictures are
// numbered by kind (`counts`), texts named by their words.
function layerOf(item, counts) {
  const index = (counts[item.kind] = (counts[item.kind] ?? 0) + 1) - 1;
  const place = { x: item.x, y: item.y, width: item.width, height: item.height };
  for (const key of ['rotation', 'opacity']) if (item[key] !== undefined) place[key] = item[key];
  if (item.kind === 'text') {
    return {
      type: 'text', name: item.text.slice(0, 40), ...place, text: item.text, fontSize: item.fontSize,
      fontFamily: item.fontFamily, fontWeight: item.fontWeight, ...(item.italic ? { fontStyle: 'italic' } : {}),
      fill: item.fill, textResize: 'auto-width',
    };
  }
  if (item.kind === 'image') {
    return { type: 'image', name: `Picture ${index + 1}`, ...place, ...(item.flipY ? { flipY: true } : {}), picture: { mime: item.mime, bytes: item.bytes } };
  }
  return {
    type: 'path',
    name: `Shape ${index + 1}`,
    ...place,
    path: item.path,
    pathWidth: item.width,
    pathHeight: item.height,
    fill: item.fill ?? 'none',
    ...(item.paint ? { paints: [item.paint] } : {}),
    ...(item.stroke ? { stroke: item.stroke, strokeWidth: item.strokeWidth } : {}),
    ...(item.evenOdd ? { fillRule: 'evenodd' } : {}),
  };
}

// The pages as design pages: each a frame of the page's size holding a
// layer per painted shape, text and picture, in painting order.
export async function readPdfDesign(bytes) {
  const read = await readPdf(bytes);
  const pages = read.pages.map((page, index) => {
    const counts = {};
    const frame = { type: 'frame', name: `Page ${index + 1}`, x: 0, y: 0, width: page.width, height: page.height, fill: '#ffffff' };
    return { name: `Page ${index + 1}`, layers: [{ ...frame, children: page.items.map((item) => layerOf(item, counts)) }] };
  });
  return { pages, leftOut: read.leftOut, truncated: read.truncated };
}
