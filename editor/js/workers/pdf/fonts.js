// PDF fonts as far as reading their text needs: which characters a shown
// string's codes stand for (through the font's ToUnicode map, else its
// encoding and /Differences), how far each glyph advances (its /Widths or,
// for composite fonts, /W), and the family, weight and slant the font's
// name and descriptor give. Type 3 fonts (glyphs drawn by content) and
// fonts whose codes name no characters are marked as such.

import { Name, PdfString, nameOf } from './objects.js';
import { PdfStream } from './document.js';
import { CMap, parseCMap } from './cmap.js';
import { ENCODINGS, glyphChar } from './encodings.js';

export const FONT_LIMITS = { widths: 65_536, differences: 256, name: 128 };

const finite = (v) => typeof v === 'number' && Number.isFinite(v);

const WEIGHTS = [
  [/(extra|ultra)light/, 200], [/thin|hairline/, 100], [/semibold|demibold|demi/, 600], [/(extra|ultra)bold|heavy/, 800],
  [/black/, 900], [/bold/, 700], [/medium/, 500], [/light/, 300],
];

// The family, weight and slant a font's name (less its subset tag) and
// descriptor give: "ABCDEF+DejaVuSans-BoldOblique" is DejaVu Sans, 700,
// italic. The family is spelled from the name ("DejaVuSans" -> "DejaVu Sans"
// only once matched against the installed families by the page).
export function fontStyle(baseFont, descriptor) {
  const name = (typeof baseFont === 'string' ? baseFont : '').replace(/^[A-Z]{6}\+/, '').slice(0, FONT_LIMITS.name);
  const cut = name.search(/[-,]/);
  let family = (cut >= 0 ? name.slice(0, cut) : name).replace(/(PSMT|PS|MT)$/, '');
  const styleName = cut >= 0 ? name.slice(cut + 1) : '';
  const style = styleName.toLowerCase();
  const described = descriptor instanceof Map && descriptor.get('FontFamily') instanceof PdfString
    ? new TextDecoder('latin1').decode(descriptor.get('FontFamily').bytes).trim().slice(0, FONT_LIMITS.name) : '';
  if (described) family = described;
  else family = family.replace(/([a-z])([A-Z])/g, '$1 $2').replace(/_/g, ' ').trim();
  let weight = WEIGHTS.find(([pattern]) => pattern.test(style))?.[1] ?? 400;
  const flags = descriptor instanceof Map && Number.isInteger(descriptor.get('Flags')) ? descriptor.get('Flags') : 0;
  const declared = descriptor instanceof Map ? descriptor.get('FontWeight') : undefined;
  if (finite(declared) && declared >= 100 && declared <= 900 && weight === 400) weight = declared;
  if (flags & (1 << 18) && weight < 700) weight = 700;
  const angle = descriptor instanceof Map ? descriptor.get('ItalicAngle') : 0;
  const italic = /italic|oblique/.test(style) || /(^|[a-z])It$/.test(styleName) || (flags & 64) !== 0 || (finite(angle) && angle !== 0);
  return { family, weight, italic };
}

async function encodingTable(doc, value) {
  const encoding = await doc.resolve(value);
  if (encoding instanceof Name) return ENCODINGS[encoding.name] ? [...ENCODINGS[encoding.name]] : null;
  if (!(encoding instanceof Map)) return null;
  const table = [...(ENCODINGS[nameOf(encoding.get('BaseEncoding'))] ?? ENCODINGS.StandardEncoding)];
  const differences = await doc.resolve(encoding.get('Differences'));
  if (Array.isArray(differences)) {
    let code = 0;
    for (const item of differences.slice(0, FONT_LIMITS.differences * 2)) {
      if (Number.isInteger(item)) code = item;
      else if (item instanceof Name && code >= 0 && code < 256) table[code++] = glyphChar(item.name) ?? '\0';
    }
  }
  return table;
}

async function streamCMap(doc, value) {
  const stream = await doc.resolve(value);
  if (!(stream instanceof PdfStream)) return null;
  try {
    return parseCMap(await doc.decode(stream));
  } catch {
    return null;
  }
}

// Widths of a composite font's glyphs, by glyph id, from its /W array.
async function compositeWidths(doc, list) {
  const widths = new Map();
  const w = await doc.resolve(list);
  if (!Array.isArray(w)) return widths;
  for (let i = 0; i < w.length && widths.size < FONT_LIMITS.widths;) {
    const first = w[i];
    const next = await doc.resolve(w[i + 1]);
    if (!Number.isInteger(first)) break;
    if (Array.isArray(next)) {
      next.slice(0, FONT_LIMITS.widths).forEach((value, k) => { if (finite(value)) widths.set(first + k, value); });
      i += 2;
    } else {
      const last = next;
      const value = w[i + 2];
      if (!Number.isInteger(last) || !finite(value)) break;
      for (let c = first; c <= last && c - first < FONT_LIMITS.widths && widths.size < FONT_LIMITS.widths; c += 1) widths.set(c, value);
      i += 3;
    }
  }
  return widths;
}

const STANDARD_WIDTH = (name) => (/courier/i.test(name) ? 600 : 500);

// The font a resource names, read once per document run (`cache`).
export async function readFont(doc, value, cache) {
  const object = await doc.resolve(value);
  if (!(object instanceof Map)) return null;
  if (cache.has(object)) return cache.get(object);
  const font = await buildFont(doc, object).catch(() => null);
  cache.set(object, font);
  return font;
}

async function buildFont(doc, dict) {
  const subtype = nameOf(dict.get('Subtype'));
  const baseFont = nameOf(dict.get('BaseFont')) ?? '';
  const toUnicode = await streamCMap(doc, dict.get('ToUnicode'));
  if (subtype === 'Type0') {
    const descendants = await doc.resolve(dict.get('DescendantFonts'));
    const cid = await doc.resolve(Array.isArray(descendants) ? descendants[0] : null);
    if (!(cid instanceof Map)) return null;
    const descriptor = await doc.resolve(cid.get('FontDescriptor'));
    const encodingValue = await doc.resolve(dict.get('Encoding'));
    let encoding = null;
    if (encodingValue instanceof Name && /^Identity-[HV]$/.test(encodingValue.name)) {
      encoding = new CMap();
      encoding.spaces.push({ length: 2, low: [0, 0], high: [255, 255] });
    } else if (encodingValue instanceof PdfStream) {
      encoding = await streamCMap(doc, encodingValue);
    }
    const widths = await compositeWidths(doc, cid.get('W'));
    const dw = finite(cid.get('DW')) ? cid.get('DW') : 1000;
    const identity = encodingValue instanceof Name;
    return {
      ...fontStyle(baseFont, descriptor),
      // Without a ToUnicode map only the code space is known, not the characters.
      unmapped: !toUnicode || !encoding,
      type3: false,
      glyphs(bytes) {
        if (!encoding) return [];
        return encoding.codes(bytes, 2).map(({ code, length }) => {
          const glyph = identity ? code : encoding.get(code, length) ?? 0;
          return { text: toUnicode?.get(code, length) ?? '', width: widths.get(glyph) ?? dw, space: length === 1 && code === 32 };
        });
      },
    };
  }
  const descriptor = await doc.resolve(dict.get('FontDescriptor'));
  const flags = descriptor instanceof Map && Number.isInteger(descriptor.get('Flags')) ? descriptor.get('Flags') : 0;
  const symbolic = (flags & 4) !== 0 && (flags & 32) === 0;
  const standard = !descriptor && /^(Helvetica|Times|Courier|Arial)/.test(baseFont);
  let table = await encodingTable(doc, dict.get('Encoding'));
  if (!table && !symbolic) table = [...(subtype === 'TrueType' ? ENCODINGS.WinAnsiEncoding : ENCODINGS.StandardEncoding)];
  const firstChar = Number.isInteger(dict.get('FirstChar')) ? dict.get('FirstChar') : 0;
  const widthList = await doc.resolve(dict.get('Widths'));
  const widths = Array.isArray(widthList) ? widthList.slice(0, 256) : [];
  const missing = descriptor instanceof Map && finite(descriptor.get('MissingWidth')) ? descriptor.get('MissingWidth')
    : standard || !widths.length ? STANDARD_WIDTH(baseFont) : 0;
  const matrix = await doc.resolve(dict.get('FontMatrix'));
  // Type 3 glyph widths are in glyph space; scaled to thousandths of an em.
  const unit = subtype === 'Type3' && Array.isArray(matrix) && finite(matrix[0]) ? matrix[0] * 1000 : 1;
  return {
    ...fontStyle(baseFont, descriptor),
    unmapped: !toUnicode && !table,
    type3: subtype === 'Type3',
    glyphs(bytes) {
      return Array.from(bytes, (code) => {
        const width = widths[code - firstChar];
        const text = toUnicode?.get(code, 1) ?? table?.[code] ?? '';
        return { text: text === '\0' ? '' : text, width: (finite(width) ? width : missing) * unit, space: code === 32 };
      });
    },
  };
}
