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
  // Installed families the page took in after it opened, which drawings
  // turned into pictures cannot reach either: family (lower case) ->
  // {faces: Promise of [{family, weight, style, bytes}], rules: Promise or null}.
  #late = new Map();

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

  // The faces of an installed family that joined the page after it opened
  // (`faces` resolves to [{weight, style, bytes}]), embedded in exports from
  // now on; `faces` null forgets the family again.
  setLateFaces(family, faces) {
    const key = String(family).trim().toLowerCase();
    if (faces) this.#late.set(key, { family: String(family).trim(), faces, rules: null });
    else this.#late.delete(key);
  }

  #lateRules(key) {
    const late = this.#late.get(key);
    late.rules ??= Promise.resolve(late.faces).then(
      (faces) => (Array.isArray(faces) ? faces : []).map((face) => fontFaceRule({ ...face, family: late.family }, face.bytes)).join(''),
      () => '',
    );
    return late.rules;
  }

  // @font-face rules carrying, as data: URLs, the bundled fonts and the fonts
  // installed after the page opened that these layers are set in; empty when
  // they use none.
  async faceRules(nodes) {
    const families = layerFamilies(nodes);
    const bundled = bundledFontsOf(families);
    const rules = await Promise.all(bundled.map(async (font) => {
      const key = font.family.toLowerCase();
      if (!this.#rules.has(key)) this.#rules.set(key, fontFaceRule(font, await this.bytes(font)));
      return this.#rules.get(key);
    }));
    const late = new Set([...families].map((family) => family.trim().toLowerCase()).filter((key) => this.#late.has(key) && !isBundledFamily(key)));
    return rules.join('') + (await Promise.all([...late].map((key) => this.#lateRules(key)))).join('');
  }
}

// The CSS format of a font file, by its first bytes.
function fontFormat(bytes) {
  const tag = String.fromCharCode(...bytes.subarray(0, 4));
  if (tag === 'OTTO') return { mime: 'font/otf', format: 'opentype' };
  if (tag === 'wOFF') return { mime: 'font/woff', format: 'woff' };
  if (tag === 'wOF2') return { mime: 'font/woff2', format: 'woff2' };
  return { mime: 'font/ttf', format: 'truetype' };
}

// A CSS string of any family name: quotes, backslashes and controls escaped.
function cssString(text) {
  return `"${String(text).replace(/["\\\u0000-\u001f\u007f]/g, (c) => `\\${c.codePointAt(0).toString(16)} `)}"`;
}

export function fontFaceRule(font, bytes) {
  const { mime, format } = fontFormat(bytes);
  const weight = /^[1-9]\d{0,2}$|^1000$/.test(String(font.weight)) ? String(font.weight) : '400';
  const style = font.style === 'italic' ? 'italic' : 'normal';
  return `@font-face{font-family:${cssString(font.family)};src:url(data:${mime};base64,${bytesToBase64(bytes)}) format("${format}");`
    + `font-weight:${weight};font-style:${style};}`;
}
