// PNG files the page writes itself: chunks with their CRC, and whole
// 8-bit RGB or RGBA pictures from their pixels (rows unfiltered, deflated).

import { crc32 } from './crc32.js';
import { deflate } from './deflate.js';
import { concat } from './video/bytes.js';

export const PNG_SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];

export function pngChunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// `pixels` holds width × height × channels bytes (3: RGB, 4: RGBA), row by row.
export async function encodePng(width, height, channels, pixels) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header[8] = 8;
  header[9] = channels === 4 ? 6 : 2;
  const row = width * channels;
  const raw = new Uint8Array((row + 1) * height);
  for (let y = 0; y < height; y += 1) raw.set(pixels.subarray(y * row, (y + 1) * row), y * (row + 1) + 1);
  return concat([
    Uint8Array.from(PNG_SIGNATURE),
    pngChunk('IHDR', header),
    pngChunk('IDAT', await deflate(raw)),
    pngChunk('IEND', new Uint8Array(0)),
  ]);
}
