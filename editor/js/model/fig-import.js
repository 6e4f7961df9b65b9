// Turns a ".fig" design file into a new document. What this editor can take
// from it: the file's name (from its metadata when present), its thumbnail
// and the pictures it carries. The design data itself (a compressed binary
// scene) is described, not converted, and the note on the page says so.

import { newDocument } from './document.js';
import { listZip, readZipEntry } from './zip-reader.js';
import { bytesToBase64, imageMime, pngSize } from './base64.js';
import { cleanText } from './text.js';

const KIWI = 'fig-kiwi';
const MAX_META = 1 << 20;
const MAX_IMAGE = 8 << 20;
const MAX_IMAGES = 16;
const MAX_CANVAS = 64 << 20;

function startsWith(bytes, text) {
  if (bytes.length < text.length) return false;
  for (let i = 0; i < text.length; i += 1) if (bytes[i] !== text.charCodeAt(i)) return false;
  return true;
}

export function isZip(bytes) {
  return bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x4b && bytes[2] === 3 && bytes[3] === 4;
}

// The header of the design data: a version number and length-prefixed chunks.
export function describeKiwi(bytes) {
  if (!startsWith(bytes, KIWI) || bytes.length < 12) return null;
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const version = dv.getUint32(8, true);
  const chunks = [];
  let at = 12;
  while (at + 4 <= bytes.length && chunks.length < 64) {
    const size = dv.getUint32(at, true);
    if (at + 4 + size > bytes.length) break;
    chunks.push(size);
    at += 4 + size;
  }
  return { version, chunks, size: bytes.length };
}

function designNote(fileName, kiwi, extra) {
  const parts = [`Imported from ${fileName}.`];
  if (kiwi) {
    parts.push(`Design data version ${kiwi.version}, ${kiwi.chunks.length} chunk${kiwi.chunks.length === 1 ? '' : 's'}, ${kiwi.size} bytes.`);
  } else {
    parts.push('No design data could be read from it.');
  }
  parts.push('Shapes and text of the design data are not converted by this editor.');
  if (extra) parts.push(extra);
  return parts.join(' ');
}

async function readPictures(bytes, entries) {
  const pictures = [];
  const wanted = entries.filter((e) => e.name === 'thumbnail.png' || /^images\/[^/]+$/.test(e.name));
  for (const entry of wanted.slice(0, MAX_IMAGES + 1)) {
    try {
      const data = await readZipEntry(bytes, entry, MAX_IMAGE);
      const mime = imageMime(data);
      if (!mime) continue;
      pictures.push({ name: entry.name, mime, data, size: pngSize(data) });
    } catch {
      // A picture that cannot be read is left out; the others still come.
    }
  }
  return pictures;
}

function pictureLayers(pictures, ids, top) {
  const layers = [];
  let x = 0;
  let y = top;
  for (const picture of pictures) {
    const natural = picture.size ?? { width: 320, height: 240 };
    const scale = Math.min(1, 800 / natural.width, 800 / natural.height);
    const width = Math.max(1, Math.round(natural.width * scale));
    const height = Math.max(1, Math.round(natural.height * scale));
    layers.push({
      id: ids.layer(),
      type: 'image',
      name: picture.name === 'thumbnail.png' ? 'Thumbnail' : picture.name.slice('images/'.length),
      x,
      y,
      width,
      height,
      image: `data:${picture.mime};base64,${bytesToBase64(picture.data)}`,
    });
    x += width + 40;
  }
  return layers;
}

export async function importFig(bytes, name, ids) {
  const baseName = cleanText(typeof name === 'string' && name ? name : 'Imported design', 512);
  let title = baseName;
  let kiwi = null;
  let pictures = [];
  let extra = '';
  if (isZip(bytes)) {
    try {
      const entries = listZip(bytes);
      const meta = entries.find((e) => e.name === 'meta.json');
      if (meta) {
        try {
          const info = JSON.parse(new TextDecoder().decode(await readZipEntry(bytes, meta, MAX_META)));
          if (typeof info?.file_name === 'string' && info.file_name.trim()) {
            title = cleanText(info.file_name.trim().replace(/\.fig$/i, ''), 512);
          }
        } catch {
          // Metadata is optional.
        }
      }
      const canvas = entries.find((e) => e.name === 'canvas.fig');
      if (canvas) {
        try {
          kiwi = describeKiwi(await readZipEntry(bytes, canvas, MAX_CANVAS));
        } catch (error) {
          extra = `Its design data could not be read (${error.message}).`;
        }
      }
      pictures = await readPictures(bytes, entries);
      if (pictures.length) extra = `${extra} The pictures it carries are placed below.`.trim();
    } catch (error) {
      extra = `The archive could not be read (${error.message}).`;
    }
  } else {
    kiwi = describeKiwi(bytes);
  }
  const doc = newDocument('new', ids);
  const page = doc.pages[0];
  const note = {
    id: ids.layer(),
    type: 'text',
    name: 'Import note',
    x: 0,
    y: 0,
    width: 800,
    height: 96,
    text: designNote(`${baseName}.fig`, kiwi, extra),
    fontSize: 18,
    fontFamily: 'DejaVu Sans',
    fill: '#1f2430',
  };
  return {
    ...doc,
    name: title || 'Imported design',
    pages: [{ ...page, name: 'Imported', nodes: [note, ...pictureLayers(pictures, ids, 140)] }],
  };
}
