// The font files a drawing's text is set in, chosen as the canvas chooses
// them: the layer's family (a bundled web font or an installed family),
// then the generic family behind it, then, for characters those lack, the
// faces fontconfig falls back to on this desktop.
//
// The engine's fallback is fontconfig's sorted list for the family; the page
// cannot ask fontconfig, so FALLBACK copies that list's order for the fonts
// Debian installs (DejaVu for Latin, Greek, Cyrillic, Arabic, Hebrew and
// symbols; Lohit for Devanagari; Noto CJK for Chinese, Japanese and Korean;
// then URW's symbol fonts and the Noto families that cover the rest). A
// family that is not installed is skipped.

import { BUNDLED_FONTS } from '../../model/web-fonts.js';
import { base64ToBytes } from '../../model/base64.js';

const GENERIC = new Map([
  ['sans-serif', 'DejaVu Sans'], ['system-ui', 'DejaVu Sans'], ['serif', 'DejaVu Serif'],
  ['monospace', 'DejaVu Sans Mono'], ['cursive', 'DejaVu Sans'], ['fantasy', 'DejaVu Sans'],
]);

// fontconfig's metric-compatible substitutes, which the engine accepts as
// the named family itself.
const ALIASES = new Map([
  ['helvetica', 'Nimbus Sans'], ['arial', 'Nimbus Sans'], ['times', 'Nimbus Roman'],
  ['times new roman', 'Nimbus Roman'], ['courier', 'Nimbus Mono PS'], ['courier new', 'Nimbus Mono PS'],
]);

export const FALLBACK = [
  'DejaVu Sans', 'OpenSymbol', 'Lohit Devanagari', 'DejaVu Math TeX Gyre', 'DejaVu Sans Mono', 'DejaVu Serif',
  'Noto Sans CJK JP', 'Noto Sans CJK SC', 'D050000L', 'Standard Symbols PS', 'Noto Sans', 'Noto Sans Arabic',
  'Noto Sans Hebrew', 'Noto Sans Devanagari', 'Noto Sans Thai', 'Noto Sans Symbols', 'Noto Sans Symbols2',
];

// OpenType and TrueType files and collections; the shaper reads no others.
function isSfnt(bytes) {
  if (!(bytes instanceof Uint8Array) || bytes.length < 12) return false;
  const tag = String.fromCharCode(...bytes.subarray(0, 4));
  return tag === '\0\x01\0\0' || tag === 'OTTO' || tag === 'true' || tag === 'ttcf';
}

// The family names of a CSS font-family value, in order.
export function familyNames(value) {
  return String(value ?? '').split(',').map((name) => name.trim().replace(/^(['"])(.*)\1$/, '$2').trim()).filter(Boolean);
}

const weightOf = (value) => {
  const number = Number(value);
  if (Number.isFinite(number)) return Math.min(1000, Math.max(1, number));
  return value === 'bold' ? 700 : 400;
};

// The faces of a family in the order CSS prefers them for a weight and
// style: the first is the one it draws with, the others are where a
// character that face lacks is looked for next, as fontconfig does.
export function rankFaces(faces, weight, italic) {
  const distance = (face) => {
    if (face.weight === weight) return 0;
    // Between 400 and 500 the heavier faces up to 500 come first, then the
    // lighter; below 400 the lighter first; above 500 the heavier first.
    const heavier = face.weight > weight;
    if (weight >= 400 && weight <= 500) {
      if (heavier && face.weight <= 500) return face.weight - weight;
      return heavier ? 2000 + face.weight : 1000 + (weight - face.weight);
    }
    const preferred = weight < 400 ? !heavier : heavier;
    return (preferred ? 0 : 1000) + Math.abs(face.weight - weight);
  };
  const styleCost = (face) => (face.italic === italic ? 0 : 10000);
  return [...faces].sort((a, b) => styleCost(a) + distance(a) - (styleCost(b) + distance(b)));
}

export class FontFiles {
  #bundled;
  #installed;
  // lower-cased family -> Promise of [{family, weight, italic, bytes, index, key}]
  #families = new Map();
  #nextKey = 1;
  #failure = null;

  // `bundled(font)` reads a bundled font's bytes (an entry of BUNDLED_FONTS);
  // `installed(family)` answers as the desktop's fontFiles does: [{weight,
  // italic, data (base64), index}]. Either may be missing.
  constructor({ bundled = null, installed = null } = {}) {
    this.#bundled = bundled;
    this.#installed = installed;
  }

  // Why the desktop could not hand over a family's files, when it could not.
  get failure() { return this.#failure; }

  // The usable faces of one family; none when it is neither bundled nor installed.
  faces(family) {
    const key = family.toLowerCase();
    if (!this.#families.has(key)) this.#families.set(key, this.#read(family));
    return this.#families.get(key);
  }

  async #read(family) {
    const key = family.toLowerCase();
    const faces = [];
    const bundled = BUNDLED_FONTS.filter((font) => font.family.toLowerCase() === key);
    for (const font of bundled) {
      try {
        const bytes = await this.#bundled?.(font);
        if (isSfnt(bytes)) faces.push({ family: font.family, weight: weightOf(font.weight), italic: font.style === 'italic', bytes, index: 0 });
      } catch {
        // An unreadable bundled file leaves the family to the fallback, as on the canvas.
      }
    }
    if (faces.length === 0 && this.#installed) {
      let files = [];
      try {
        files = await this.#installed(family);
      } catch (error) {
        this.#failure = error instanceof Error ? error : new Error(String(error));
        files = [];
      }
      for (const file of Array.isArray(files) ? files : []) {
        if (typeof file?.data !== 'string') continue;
        let bytes;
        try {
          bytes = base64ToBytes(file.data);
        } catch {
          continue;
        }
        const index = Number.isInteger(file.index) && file.index >= 0 ? file.index : 0;
        if (isSfnt(bytes)) faces.push({ family, weight: weightOf(file.weight), italic: file.italic === true, bytes, index });
      }
    }
    for (const face of faces) face.key = this.#nextKey++;
    return faces;
  }

  // The faces that may draw a text set in the CSS font-family `value` at
  // `weight` and `italic`: for each of the named families, then the
  // fallback's, its faces ranked as CSS ranks them; resolved one family at
  // a time, as characters need them.
  chain(value, weight, italic) {
    const wanted = weightOf(weight);
    const names = [];
    for (const name of familyNames(value)) {
      const lower = name.toLowerCase();
      names.push(GENERIC.get(lower) ?? ALIASES.get(lower) ?? name);
    }
    names.push(...FALLBACK);
    const seen = new Set();
    const unique = names.filter((name) => !seen.has(name.toLowerCase()) && seen.add(name.toLowerCase()));
    return new FaceChain(unique.map((name) => async () => rankFaces(await this.faces(name), wanted, italic)));
  }
}

// The faces of a family list, looked up one by one when asked for.
class FaceChain {
  #steps;
  #found = [];

  constructor(steps) {
    this.#steps = steps;
  }

  get length() { return this.#steps.length; }

  // The ranked faces of the i-th family; none when it is not there.
  async at(i) {
    if (!(i in this.#found)) this.#found[i] = await this.#steps[i]();
    return this.#found[i];
  }
}
