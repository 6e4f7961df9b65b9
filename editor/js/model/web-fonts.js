// The font families that come with the editor (editor/fonts): loaded into the
// page's font set when a document uses them, and embedded in exported
// drawings, which cannot reach the page's fonts.

import { usedFamilies } from './fonts.js';
import { bytesToBase64 } from './base64.js';

export const BUNDLED_FONTS = [
  { family: 'Caveat', file: 'caveat-0.ttf', weight: '400', style: 'normal' },
];

const FONT_FOLDER = new URL('../../fonts/', import.meta.url);
// A bundled font file is a few hundred kilobytes; anything far larger is not one.
const MAX_FONT_BYTES = 4 * 1024 * 1024;

const byName = new Map(BUNDLED_FONTS.map((font) => [font.family.toLowerCase(), font]));

// The bundled fonts among these family names, matched as CSS matches them.
export function bundledFontsOf(families) {
  const found = new Set();
  for (const family of families) {
    const font = byName.get(String(family).trim().toLowerCase());
    if (font) found.add(font);
  }
  return [...found];
}

export function isBundledFamily(family) {
  return byName.has(String(family).trim().toLowerCase());
}

// The families of these layers, for the ones an export draws.
function layerFamilies(nodes) {
  const families = new Set();
  for (const layer of nodes) if (layer.type === 'text' && typeof layer.fontFamily === 'string') families.add(layer.fontFamily);
  return families;
}

async function fetchFont(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${response.status} ${response.statusText}`.trim());
  const length = Number(response.headers.get('content-length'));
  if (length > MAX_FONT_BYTES) throw new Error('the font file is too large');
  return new Uint8Array(await response.arrayBuffer());
}

export class WebFonts {
  #read;
  #fontSet;
  #FontFace;
  // family (lower case) -> Promise of the font file's bytes
  #bytes = new Map();
  // family (lower case) -> Promise that settles once the face is in the font set
  #installed = new Map();
  // family (lower case) -> @font-face rule text
  #rules = new Map();

  constructor({ read = fetchFont, fontSet = globalThis.document?.fonts ?? null, FontFace = globalThis.FontFace } = {}) {
    this.#read = read;
    this.#fontSet = fontSet;
    this.#FontFace = FontFace;
  }

  bytes(font) {
    const key = font.family.toLowerCase();
    let bytes = this.#bytes.get(key);
    if (!bytes) {
      bytes = Promise.resolve(this.#read(new URL(font.file, FONT_FOLDER))).then((data) => {
        if (!(data instanceof Uint8Array) || data.length === 0 || data.length > MAX_FONT_BYTES) throw new Error('the font file is empty or too large');
        return data;
      });
      // A failed read is tried again by the next caller.
      bytes.catch(() => this.#bytes.delete(key));
      this.#bytes.set(key, bytes);
    }
    return bytes;
  }

  // Puts the bundled families the document uses, and has not yet had, into
  // the page's font set. Resolves to the families that failed once all have
  // settled; null when there was nothing new to load.
  load(doc) {
    if (!this.#fontSet || typeof this.#FontFace !== 'function') return null;
    const fresh = bundledFontsOf(usedFamilies(doc)).filter((font) => !this.#installed.has(font.family.toLowerCase()));
    if (fresh.length === 0) return null;
    const loads = fresh.map((font) => {
      const done = this.#install(font);
      this.#installed.set(font.family.toLowerCase(), done);
      return done;
    });
    return Promise.allSettled(loads).then((results) => results
      .map((result, i) => (result.status === 'rejected' ? { family: fresh[i].family, error: result.reason } : null))
      .filter(Boolean));
  }

  async #install(font) {
    const data = await this.bytes(font);
    const face = new this.#FontFace(font.family, data, { weight: font.weight, style: font.style });
    this.#fontSet.add(face);
    await face.load();
  }

  // @font-face rules carrying, as data: URLs, the bundled fonts these layers
  // are set in; empty when they use none.
  async faceRules(nodes) {
    const fonts = bundledFontsOf(layerFamilies(nodes));
    const rules = await Promise.all(fonts.map(async (font) => {
      const key = font.family.toLowerCase();
      if (!this.#rules.has(key)) this.#rules.set(key, fontFaceRule(font, await this.bytes(font)));
      return this.#rules.get(key);
    }));
    return rules.join('');
  }
}

export function fontFaceRule(font, bytes) {
  return `@font-face{font-family:"${font.family}";src:url(data:font/ttf;base64,${bytesToBase64(bytes)}) format("truetype");`
    + `font-weight:${font.weight};font-style:${font.style};}`;
}
