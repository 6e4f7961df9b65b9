// CMaps embedded in PDF fonts: a ToUnicode map (codes to the characters
// they show) or an encoding (codes to glyph ids). Read are the code space
// ranges (how many bytes each code takes) and the char and range mappings;
// every range is bounded, and so is the whole map.

import { Lexer, Op, PdfString } from './objects.js';

export const CMAP_LIMITS = { entries: 100_000, span: 65_536, ranges: 10_000, codeBytes: 4, tokens: 2_000_000 };

const codeOf = (bytes) => bytes.reduce((value, byte) => value * 256 + byte, 0);
const key = (code, length) => code * 8 + length;

// UTF-16BE text; a single byte stands for its own code.
function utf16(bytes) {
  if (bytes.length === 1) return String.fromCharCode(bytes[0]);
  let text = '';
  for (let i = 0; i + 1 < bytes.length; i += 2) text += String.fromCharCode((bytes[i] << 8) | bytes[i + 1]);
  return text;
}

export class CMap {
  // [{ length, low: [bytes], high: [bytes] }]
  spaces = [];
  // key(code, length) -> text (ToUnicode) or glyph id (encodings)
  map = new Map();

  // The codes of a string's bytes: [{ code, length, bytes }].
  codes(bytes, fallbackLength = 1) {
    const out = [];
    for (let at = 0; at < bytes.length;) {
      let length = 0;
      for (const space of this.spaces) {
        if (at + space.length > bytes.length) continue;
        let inside = true;
        for (let i = 0; i < space.length && inside; i += 1) inside = bytes[at + i] >= space.low[i] && bytes[at + i] <= space.high[i];
        if (inside) {
          length = space.length;
          break;
        }
      }
      if (!length) length = Math.min(this.spaces.length ? Math.min(...this.spaces.map((s) => s.length)) : fallbackLength, bytes.length - at);
      const piece = bytes.subarray(at, at + length);
      out.push({ code: codeOf(piece), length });
      at += length;
    }
    return out;
  }

  get(code, length) {
    return this.map.get(key(code, length));
  }
}

// Reads a CMap stream's bytes; unknown or malformed parts are passed over.
export function parseCMap(bytes) {
  const cmap = new CMap();
  const lexer = new Lexer(bytes);
  const operands = [];
  let mode = null;
  let tokens = 0;
  // Mappings written, counted even when a later one replaces an earlier.
  let written = 0;
  const set = (codeBytes, value) => {
    if (written++ < CMAP_LIMITS.entries) cmap.map.set(key(codeOf(codeBytes), codeBytes.length), value);
  };
  for (let token = lexer.next(); token !== null && tokens < CMAP_LIMITS.tokens; token = lexer.next(), tokens += 1) {
    if (token instanceof Op) {
      const op = token.op;
      if (op.startsWith('begin') && op.length > 5) mode = op.slice(5);
      else if (op.startsWith('end')) mode = null;
      operands.length = 0;
      continue;
    }
    if (token === '[') {
      const list = [];
      for (let item = lexer.next(); item !== null && item !== ']' && list.length < CMAP_LIMITS.span; item = lexer.next()) list.push(item);
      operands.push(list);
    } else {
      operands.push(token);
    }
    const valid = (s) => s instanceof PdfString && s.bytes.length >= 1 && s.bytes.length <= CMAP_LIMITS.codeBytes;
    if (mode === 'codespacerange' && operands.length === 2) {
      const [low, high] = operands;
      if (valid(low) && valid(high) && low.bytes.length === high.bytes.length && cmap.spaces.length < CMAP_LIMITS.ranges) {
        cmap.spaces.push({ length: low.bytes.length, low: [...low.bytes], high: [...high.bytes] });
      }
      operands.length = 0;
    } else if ((mode === 'bfchar' || mode === 'cidchar') && operands.length === 2) {
      const [src, dst] = operands;
      if (valid(src)) {
        if (mode === 'bfchar' && dst instanceof PdfString) set(src.bytes, utf16(dst.bytes));
        else if (mode === 'cidchar' && Number.isInteger(dst)) set(src.bytes, dst);
      }
      operands.length = 0;
    } else if ((mode === 'bfrange' || mode === 'cidrange') && operands.length === 3) {
      const [low, high, dst] = operands;
      if (valid(low) && valid(high) && low.bytes.length === high.bytes.length) {
        const first = codeOf(low.bytes);
        const count = Math.min(codeOf(high.bytes) - first + 1, CMAP_LIMITS.span);
        const length = low.bytes.length;
        for (let i = 0; i < count && written < CMAP_LIMITS.entries; i += 1, written += 1) {
          let value;
          if (mode === 'cidrange') value = Number.isInteger(dst) ? dst + i : undefined;
          else if (Array.isArray(dst)) value = dst[i] instanceof PdfString ? utf16(dst[i].bytes) : undefined;
          else if (dst instanceof PdfString && dst.bytes.length) {
            // The last character counts up through the range.
            const base = utf16(dst.bytes);
            value = base.slice(0, -1) + String.fromCharCode((base.charCodeAt(base.length - 1) + i) & 0xffff);
          }
          if (value !== undefined) cmap.map.set(key(first + i, length), value);
        }
      }
      operands.length = 0;
    } else if (operands.length > 8) {
      operands.shift();
    }
  }
  return cmap;
}
