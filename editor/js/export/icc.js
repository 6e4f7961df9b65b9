// Display P3 tagging of exported PNGs. A P3 project stores P3 values in its
// hex colours and its pictures keep them as they are; the file then says
// which space they are in: a Display P3 ICC profile (matrix and curves: the
// P3 primaries, a D65 white, the sRGB tone curve) in an iCCP chunk, in place
// of any colour chunk the browser's encoder wrote.

import { deflate } from './deflate.js';
import { concat } from './video/bytes.js';
import { PNG_SIGNATURE, pngChunk } from './png.js';

// Chunks that describe the colour space; a file keeps only ours.
const COLOUR_CHUNKS = new Set(['sRGB', 'gAMA', 'cHRM', 'iCCP']);
const PROFILE_NAME = 'Display P3';

// Chromaticities of the red, green and blue primaries and of the white.
const P3_PRIMARIES = [[0.680, 0.320], [0.265, 0.690], [0.150, 0.060]];
const D65 = [0.3127, 0.3290];
// The profile connection space's white, and the exact s15Fixed16 words ICC
// gives for it (0.8249 rounds one step higher; readers compare the words).
const D50 = [0.9642, 1.0, 0.8249];
const D50_WORDS = [0x0000f6d6, 0x00010000, 0x0000d32d];
const BRADFORD = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]];
// The sRGB curve as ICC's parametric function 3: g, a, b, c, d.
const SRGB_CURVE = [2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045];

const multiply = (a, b) => a.map((row) => b[0].map((_, j) => row.reduce((sum, v, k) => sum + v * b[k][j], 0)));
const apply = (m, v) => m.map((row) => row.reduce((sum, x, k) => sum + x * v[k], 0));

function inverse(m) {
  const [[a, b, c], [d, e, f], [g, h, i]] = m;
  const A = e * i - f * h;
  const B = f * g - d * i;
  const C = d * h - e * g;
  const det = a * A + b * B + c * C;
  return [
    [A / det, (c * h - b * i) / det, (b * f - c * e) / det],
    [B / det, (a * i - c * g) / det, (c * d - a * f) / det],
    [C / det, (b * g - a * h) / det, (a * e - b * d) / det],
  ];
}

const xyz = ([x, y]) => [x / y, 1, (1 - x - y) / y];

// The Bradford adaptation from the white `from` to the white `to` (XYZ).
function adaptation(from, to) {
  const source = apply(BRADFORD, from);
  const target = apply(BRADFORD, to);
  const scale = [0, 1, 2].map((i) => [0, 1, 2].map((j) => (i === j ? target[i] / source[i] : 0)));
  return multiply(inverse(BRADFORD), multiply(scale, BRADFORD));
}

// The profile's colorants (columns: red, green, blue in D50 XYZ) and its
// chromatic adaptation matrix.
export function displayP3Colorants() {
  const white = xyz(D65);
  const primaries = P3_PRIMARIES.map(xyz);
  const columns = [0, 1, 2].map((row) => primaries.map((p) => p[row]));
  const weights = apply(inverse(columns), white);
  const toXyz = columns.map((row) => row.map((v, j) => v * weights[j]));
  const chad = adaptation(white, D50);
  const adapted = multiply(chad, toXyz);
  return { red: adapted.map((row) => row[0]), green: adapted.map((row) => row[1]), blue: adapted.map((row) => row[2]), chad };
}

class Writer {
  bytes = [];

  u8(v) { this.bytes.push(v & 0xff); return this; }
  u16(v) { return this.u8(v >>> 8).u8(v); }
  u32(v) { return this.u16(v >>> 16).u16(v & 0xffff); }
  s15(v) { return this.u32(Math.round(v * 65536) >>> 0); }
  text(s) { for (const ch of s) this.u8(ch.charCodeAt(0)); return this; }
  pad() { while (this.bytes.length % 4) this.u8(0); return this; }
}

function mluc(text) {
  const w = new Writer().text('mluc').u32(0).u32(1).u32(12).text('enUS').u32(text.length * 2).u32(28);
  for (const ch of text) w.u16(ch.charCodeAt(0));
  return w.bytes;
}

const xyzTag = (v) => new Writer().text('XYZ ').u32(0).s15(v[0]).s15(v[1]).s15(v[2]).bytes;
const d50Words = (w) => w.u32(D50_WORDS[0]).u32(D50_WORDS[1]).u32(D50_WORDS[2]);

// An ICC version 4 display profile of Display P3.
export function displayP3Profile() {
  const { red, green, blue, chad } = displayP3Colorants();
  const curve = new Writer().text('para').u32(0).u16(3).u16(0);
  for (const v of SRGB_CURVE) curve.s15(v);
  const sf32 = new Writer().text('sf32').u32(0);
  for (const row of chad) for (const v of row) sf32.s15(v);
  const data = [
    ['desc', mluc(PROFILE_NAME)], ['cprt', mluc('No copyright, use freely')], ['wtpt', d50Words(new Writer().text('XYZ ').u32(0)).bytes],
    ['chad', sf32.bytes], ['rXYZ', xyzTag(red)], ['gXYZ', xyzTag(green)], ['bXYZ', xyzTag(blue)],
    ['rTRC', curve.bytes], ['gTRC', curve.bytes], ['bTRC', curve.bytes],
  ];
  // The three curves share one element, as profiles usually do.
  const table = [];
  const body = new Writer();
  let offset = 128 + 4 + data.length * 12;
  const placed = new Map();
  for (const [signature, bytes] of data) {
    if (!placed.has(bytes)) {
      placed.set(bytes, offset + body.bytes.length);
      body.bytes.push(...bytes);
      body.pad();
    }
    table.push([signature, placed.get(bytes), bytes.length]);
  }
  const size = offset + body.bytes.length;
  const w = new Writer().u32(size).u32(0).u32(0x04300000).text('mntrRGB XYZ ');
  w.u16(2024).u16(1).u16(1).u16(0).u16(0).u16(0).text('acsp');
  // Platform, flags, maker, model, attributes (two words) and intent: none.
  for (let i = 0; i < 7; i += 1) w.u32(0);
  d50Words(w);
  while (w.bytes.length < 128) w.u8(0);
  w.u32(table.length);
  for (const [signature, at, length] of table) w.text(signature).u32(at).u32(length);
  return Uint8Array.from([...w.bytes, ...body.bytes]);
}

// The chunks of a PNG: [{type, data}] in order. Throws on anything that is
// not a whole, well-formed PNG chunk sequence.
export function pngChunks(png) {
  const bytes = png instanceof Uint8Array ? png : new Uint8Array(png);
  if (bytes.length < 8 || PNG_SIGNATURE.some((v, i) => bytes[i] !== v)) throw new Error('The picture is not a PNG');
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const chunks = [];
  let at = 8;
  while (at < bytes.length) {
    if (at + 12 > bytes.length) throw new Error('The PNG is truncated');
    const length = view.getUint32(at);
    if (length > bytes.length - at - 12) throw new Error('The PNG is truncated');
    const type = String.fromCharCode(...bytes.subarray(at + 4, at + 8));
    chunks.push({ type, data: bytes.subarray(at + 8, at + 8 + length), crc: view.getUint32(at + 8 + length) });
    at += 12 + length;
    if (type === 'IEND') break;
  }
  if (chunks[0]?.type !== 'IHDR' || chunks.at(-1)?.type !== 'IEND') throw new Error('The PNG is incomplete');
  return chunks;
}

// The PNG with its colour chunks replaced by the Display P3 profile, right
// after the header (before any palette and image data).
export async function withDisplayP3(png) {
  const chunks = pngChunks(png);
  const name = new TextEncoder().encode(PROFILE_NAME);
  const profile = await deflate(displayP3Profile());
  const iccp = new Uint8Array(name.length + 2 + profile.length);
  iccp.set(name, 0);
  // A zero after the name ends it; the next zero is zlib's method.
  iccp.set(profile, name.length + 2);
  const parts = [Uint8Array.from(PNG_SIGNATURE)];
  for (const chunk of chunks) {
    if (COLOUR_CHUNKS.has(chunk.type)) continue;
    parts.push(pngChunk(chunk.type, chunk.data));
    if (chunk.type === 'IHDR') parts.push(pngChunk('iCCP', iccp));
  }
  return concat(parts);
}
