// Pictures in a PDF: JPEG files go in as they are (DCTDecode); every other
// picture is drawn into pixels by `pixels` and goes in as compressed RGB with
// its alpha as a soft mask. SVG pictures are drawn at twice their size on
// the page. The same picture at the same size is written once.

import { base64ToBytes } from '../../model/base64.js';
import { deflate } from '../deflate.js';

// The largest side, in pixels, of a picture drawn for the PDF.
const MAX_SIDE = 4096;

// {mime, bytes} of a data URL, or null.
export function dataUrlBytes(url) {
  const m = /^data:([a-z0-9.+/-]+)((?:;[^,;]*)*?)(;base64)?,/i.exec(url);
  if (!m) return null;
  const body = url.slice(m[0].length);
  try {
    const bytes = m[3] ? base64ToBytes(body) : new TextEncoder().encode(decodeURIComponent(body));
    return { mime: m[1].toLowerCase(), bytes };
  } catch {
    return null;
  }
}

// Width, height and colour components from a JPEG's frame header, or null.
export function jpegInfo(bytes) {
  if (bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let at = 2;
  while (at + 9 < bytes.length) {
    if (bytes[at] !== 0xff) return null;
    const marker = bytes[at + 1];
    if (marker === 0xff) { at += 1; continue; }
    const length = (bytes[at + 2] << 8) | bytes[at + 3];
    const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
    if (frame) {
      const height = (bytes[at + 5] << 8) | bytes[at + 6];
      const width = (bytes[at + 7] << 8) | bytes[at + 8];
      const components = bytes[at + 9];
      return width > 0 && height > 0 ? { width, height, components } : null;
    }
    at += 2 + length;
  }
  return null;
}

// Pixels of a picture in the page: the engine decodes it and draws it into a
// canvas. SVG pictures are drawn at `size`; others at their own size (at most
// MAX_SIDE a side).
export async function pagePixels(url, size) {
  const image = new Image();
  image.src = url;
  await image.decode();
  const svg = url.startsWith('data:image/svg');
  const width = svg ? size.width : image.naturalWidth;
  const height = svg ? size.height : image.naturalHeight;
  const factor = Math.min(1, MAX_SIDE / Math.max(width, height, 1));
  const w = Math.max(1, Math.round(width * factor));
  const h = Math.max(1, Math.round(height * factor));
  const canvas = document.createElement('canvas');
  canvas.width = w;
  canvas.height = h;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0, w, h);
  return { width: w, height: h, rgba: context.getImageData(0, 0, w, h).data };
}


export class Pictures {
  #file;
  #pixels;
  #written = new Map();
  #count = 0;
  names = new Map();

  constructor(file, { pixels = pagePixels } = {}) {
    this.#file = file;
    this.#pixels = pixels;
  }

  // {name, width, height} of the picture's image object, or null when it
  // cannot be shown. `box` is the size it takes on the page.
  async image(url, box) {
    const data = dataUrlBytes(url);
    if (!data) return null;
    const svg = data.mime === 'image/svg+xml';
    const size = svg
      ? { width: Math.max(1, Math.min(MAX_SIDE, Math.round(box.width * 2))), height: Math.max(1, Math.min(MAX_SIDE, Math.round(box.height * 2))) }
      : null;
    const key = svg ? `${size.width}x${size.height}:${url}` : url;
    if (this.#written.has(key)) return this.#written.get(key);
    let written = null;
    try {
      written = await this.#write(url, data, size);
    } catch {
      written = null;
    }
    this.#written.set(key, written);
    return written;
  }

  async #write(url, data, size) {
    const jpeg = data.mime === 'image/jpeg' ? jpegInfo(data.bytes) : null;
    const name = `/Im${(this.#count += 1)}`;
    if (jpeg && (jpeg.components === 1 || jpeg.components === 3)) {
      const space = jpeg.components === 1 ? '/DeviceGray' : '/DeviceRGB';
      const ref = this.#file.stream(`/Type /XObject /Subtype /Image /Width ${jpeg.width} /Height ${jpeg.height} /ColorSpace ${space} /BitsPerComponent 8 /Filter /DCTDecode`, data.bytes);
      this.names.set(name, ref);
      return { name, width: jpeg.width, height: jpeg.height };
    }
    const { width, height, rgba } = await this.#pixels(url, size);
    const rgb = new Uint8Array(width * height * 3);
    const alpha = new Uint8Array(width * height);
    let opaque = true;
    for (let i = 0; i < width * height; i += 1) {
      rgb[i * 3] = rgba[i * 4];
      rgb[i * 3 + 1] = rgba[i * 4 + 1];
      rgb[i * 3 + 2] = rgba[i * 4 + 2];
      alpha[i] = rgba[i * 4 + 3];
      if (alpha[i] !== 255) opaque = false;
    }
    const common = `/Type /XObject /Subtype /Image /Width ${width} /Height ${height} /BitsPerComponent 8 /Filter /FlateDecode`;
    const mask = opaque ? '' : ` /SMask ${this.#file.stream(`${common} /ColorSpace /DeviceGray`, await deflate(alpha))} 0 R`;
    const ref = this.#file.stream(`${common} /ColorSpace /DeviceRGB${mask}`, await deflate(rgb));
    this.names.set(name, ref);
    return { name, width, height };
  }
}
