// Image XObjects as picture files: a JPEG (DCTDecode) is kept as it is;
// samples of 1 to 16 bits in gray, RGB, CMYK, Lab, indexed or separation
// colour, stencil masks (in the fill colour), soft masks and colour-key
// masks become an RGB or RGBA PNG. Other codecs (JPEG 2000, JBIG2, fax)
// are not read. Sizes are bounded per picture and per file.

import { PdfStream } from './document.js';
import { nameOf } from './objects.js';
import { readColorSpace } from './colors.js';
import { encodePng } from '../../export/png.js';

export const IMAGE_LIMITS = { side: 8192, pixels: 4 << 20, filePixels: 32 << 20, pictures: 500, jpegBytes: 16 << 20 };

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

function size(dict) {
  const width = dict.get('Width') ?? dict.get('W');
  const height = dict.get('Height') ?? dict.get('H');
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) return null;
  if (width > IMAGE_LIMITS.side || height > IMAGE_LIMITS.side || width * height > IMAGE_LIMITS.pixels) return null;
  return { width, height };
}

// Reads `count` samples per pixel of `bits` bits, row by row (rows start on
// a byte), each mapped through `decode` ([min, max] per component).
function samples(data, { width, height }, count, bits, decode) {
  const rowBytes = Math.ceil((width * count * bits) / 8);
  if (data.length < rowBytes * height) return null;
  const out = new Float32Array(width * height * count);
  const max = 2 ** bits - 1;
  let k = 0;
  for (let y = 0; y < height; y += 1) {
    const row = y * rowBytes;
    for (let i = 0; i < width * count; i += 1) {
      let value;
      if (bits === 8) value = data[row + i];
      else if (bits === 16) value = (data[row + 2 * i] << 8) | data[row + 2 * i + 1];
      else {
        const bit = i * bits;
        value = (data[row + (bit >> 3)] >> (8 - (bit & 7) - bits)) & max;
      }
      const c = i % count;
      out[k++] = decode[2 * c] + (value * (decode[2 * c + 1] - decode[2 * c])) / max;
    }
  }
  return out;
}

// A mask picture's alpha (0 to 255 per pixel of `target` size), or null.
async function maskAlpha(doc, value, target, resources, stencil) {
  const stream = await doc.resolve(value);
  if (!(stream instanceof PdfStream)) return null;
  const own = size(stream.dict);
  if (!own) return null;
  const { data, filter } = await doc.decodeImage(stream);
  if (filter) return null;
  const bits = stencil ? 1 : stream.dict.get('BitsPerComponent');
  if (![1, 2, 4, 8, 16].includes(bits)) return null;
  const decodeValue = await doc.resolve(stream.dict.get('Decode'));
  const decode = Array.isArray(decodeValue) && decodeValue.length >= 2 && decodeValue.slice(0, 2).every(finite) ? decodeValue.slice(0, 2) : [0, 1];
  const values = samples(data, own, 1, bits, decode);
  if (!values) return null;
  const alpha = new Uint8Array(target.width * target.height);
  for (let y = 0; y < target.height; y += 1) {
    const sy = Math.min(own.height - 1, Math.floor((y * own.height) / target.height));
    for (let x = 0; x < target.width; x += 1) {
      const sx = Math.min(own.width - 1, Math.floor((x * own.width) / target.width));
      const v = values[sy * own.width + sx];
      // A stencil's 1 samples are masked out; a soft mask's value is its opacity.
      alpha[y * target.width + x] = Math.round(255 * (stencil ? 1 - v : Math.min(1, Math.max(0, v))));
    }
  }
  return alpha;
}

// The picture `stream` holds: { mime, bytes, width, height }, or
// { unsupported: true } when it cannot be read. `fill` is the RGB a stencil
// mask paints in; `budget.pixels` is what the file may still decode.
export async function readPicture(doc, stream, { resources, fill, budget }) {
  const dict = stream.dict;
  const dims = size(dict);
  if (!dims || (budget.pixels -= dims.width * dims.height) < 0) return { unsupported: true };
  const { data, filter } = await doc.decodeImage(stream);
  if (filter === 'DCTDecode') {
    const jpeg = data[0] === 0xff && data[1] === 0xd8 && data.length <= IMAGE_LIMITS.jpegBytes;
    if (!jpeg) return { unsupported: true };
    // A JPEG goes in as it is, so a mask over it cannot be applied.
    const masked = dict.has('SMask') || dict.get('Mask') instanceof Object;
    return { mime: 'image/jpeg', bytes: data.slice(), ...dims, ...(masked ? { maskLost: true } : {}) };
  }
  if (filter) return { unsupported: true };
  const stencil = dict.get('ImageMask') === true || dict.get('IM') === true;
  const space = stencil ? null : await readColorSpace(doc, dict.get('ColorSpace') ?? dict.get('CS'), resources);
  const bits = stencil ? 1 : dict.get('BitsPerComponent') ?? dict.get('BPC');
  if ((!stencil && (!space || space.pattern)) || ![1, 2, 4, 8, 16].includes(bits)) return { unsupported: true };
  const count = stencil ? 1 : space.components;
  const decodeValue = await doc.resolve(dict.get('Decode') ?? dict.get('D'));
  const defaults = space?.palette ? [0, 2 ** bits - 1] : [0, 1];
  const decode = Array.isArray(decodeValue) && decodeValue.length >= 2 * count && decodeValue.slice(0, 2 * count).every(finite)
    ? decodeValue.slice(0, 2 * count) : Array.from({ length: 2 * count }, (_, i) => defaults[i % 2]);
  const values = samples(data, dims, count, bits, decode);
  if (!values) return { unsupported: true };
  const pixels = dims.width * dims.height;
  let alpha = null;
  if (stencil) {
    alpha = new Uint8Array(pixels);
    for (let i = 0; i < pixels; i += 1) alpha[i] = values[i] >= 0.5 ? 0 : 255;
  } else if (dict.has('SMask')) {
    alpha = await maskAlpha(doc, dict.get('SMask'), dims, resources, false).catch(() => null);
  } else {
    const mask = await doc.resolve(dict.get('Mask'));
    if (mask instanceof PdfStream) alpha = await maskAlpha(doc, mask, dims, resources, true).catch(() => null);
    else if (Array.isArray(mask) && mask.length >= 2 * count && mask.every(Number.isInteger)) alpha = colourKey(data, dims, count, bits, mask);
  }
  const channels = alpha ? 4 : 3;
  const out = new Uint8Array(pixels * channels);
  const toRgb = stencil ? () => fill : rgbOf(space, count);
  const colour = new Array(count);
  for (let i = 0; i < pixels; i += 1) {
    for (let c = 0; c < count; c += 1) colour[c] = values[i * count + c];
    const rgb = toRgb(colour);
    out[i * channels] = Math.round(rgb[0] * 255);
    out[i * channels + 1] = Math.round(rgb[1] * 255);
    out[i * channels + 2] = Math.round(rgb[2] * 255);
    if (alpha) out[i * channels + 3] = alpha[i];
  }
  return { mime: 'image/png', bytes: await encodePng(dims.width, dims.height, channels, out), ...dims };
}

// The space's colour conversion, remembered per value for one-component
// spaces (a picture has at most 65,536 different samples there).
function rgbOf(space, count) {
  if (count !== 1) return (values) => space.toRgb(values);
  const known = new Map();
  return (values) => {
    let rgb = known.get(values[0]);
    if (!rgb) known.set(values[0], (rgb = space.toRgb(values)));
    return rgb;
  };
}

// Pixels whose raw samples all fall in the mask's ranges are transparent.
function colourKey(data, dims, count, bits, ranges) {
  const raw = samples(data, dims, count, bits, Array.from({ length: 2 * count }, (_, i) => (i % 2 ? 2 ** bits - 1 : 0)));
  if (!raw) return null;
  const alpha = new Uint8Array(dims.width * dims.height).fill(255);
  for (let i = 0; i < alpha.length; i += 1) {
    let inside = true;
    for (let c = 0; c < count && inside; c += 1) {
      const v = Math.round(raw[i * count + c]);
      inside = v >= ranges[2 * c] && v <= ranges[2 * c + 1];
    }
    if (inside) alpha[i] = 0;
  }
  return alpha;
}

export const isImage = (stream) => stream instanceof PdfStream && nameOf(stream.dict.get('Subtype')) === 'Image';
