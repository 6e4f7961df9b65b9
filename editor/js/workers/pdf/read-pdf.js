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

// { pages: [{ width, height, shapes }], texts, images, truncated }; throws
// with a sentence when the file cannot be read at all.
export async function readPdf(bytes) {
  const doc = await new PdfDocument(bytes).open();
  const pages = await doc.pages();
  if (!pages.length) throw new Error('The PDF file has no pages.');
  const budget = { operators: CONTENT_LIMITS.operators };
  const out = { pages: [], texts: 0, images: 0, truncated: false };
  for (const page of pages) {
    const box = pageBox(page);
    const drawn = await playContent(doc, await pageContent(doc, page), { box, resources: page.Resources, budget });
    out.pages.push({ width: box[2] - box[0], height: box[3] - box[1], shapes: drawn.shapes });
    out.texts += drawn.texts;
    out.images += drawn.images;
    out.truncated ||= drawn.truncated;
  }
  return out;
}

// The pages as design pages: each a frame of the page's size holding one
// path layer per painted shape. Text and pictures are counted as left out.
export async function readPdfDesign(bytes) {
  const read = await readPdf(bytes);
  const pages = read.pages.map((page, index) => ({
    name: `Page ${index + 1}`,
    layers: [{
      type: 'frame',
      name: `Page ${index + 1}`,
      x: 0,
      y: 0,
      width: page.width,
      height: page.height,
      fill: '#ffffff',
      children: page.shapes.map((shape, i) => ({
        type: 'path',
        name: `Shape ${i + 1}`,
        x: shape.x,
        y: shape.y,
        width: shape.width,
        height: shape.height,
        path: shape.path,
        pathWidth: shape.width,
        pathHeight: shape.height,
        fill: shape.fill ?? 'none',
        ...(shape.stroke ? { stroke: shape.stroke, strokeWidth: shape.strokeWidth } : {}),
        ...(shape.evenOdd ? { fillRule: 'evenodd' } : {}),
        ...(shape.opacity !== undefined ? { opacity: shape.opacity } : {}),
      })),
    }],
  }));
  return { pages, skipped: read.texts + read.images, truncated: read.truncated };
}
