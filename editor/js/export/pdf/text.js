// Text in a PDF as the canvas sets it: each line split into runs of one
// face and one direction, shaped by HarfBuzz, the glyphs placed where the
// shaper puts them, and each face embedded as a subset (a CID font keyed by
// glyph number, TrueType or CFF outlines) with a ToUnicode map, so that
// readers draw the same glyphs and copy back the same words.

import { num } from './file.js';
import { DIRECTION_LTR, DIRECTION_RTL } from '../fonts/harfbuzz.js';
import { deflate } from '../deflate.js';

const RTL = /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Adlam}]/u;
// Characters that take the direction of what precedes them.
const NEUTRAL = /[\p{White_Space}\p{P}\p{S}]/u;
const ATTACHED = /[\p{M}\u200c\u200d\ufe00-\ufe0f]/u;
// The slant the engine gives a face that has no italic (14 degrees).
const OBLIQUE = Math.tan((14 * Math.PI) / 180);
const ROMAN = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';

const hex4 = (value) => value.toString(16).toUpperCase().padStart(4, '0');
const utf16Hex = (text) => [...text].map((ch) => {
  const c = ch.codePointAt(0);
  // A lone surrogate is no character; it copies as the replacement character.
  if (c >= 0xd800 && c <= 0xdfff) return 'FFFD';
  if (c < 0x10000) return hex4(c);
  const v = c - 0x10000;
  return hex4(0xd800 + (v >> 10)) + hex4(0xdc00 + (v & 0x3ff));
}).join('');

// A six-letter subset tag made from the glyphs a subset holds.
function subsetTag(glyphs, key) {
  let hash = 2166136261 ^ key;
  for (const glyph of glyphs) hash = Math.imul(hash ^ glyph, 16777619);
  let tag = '';
  for (let i = 0; i < 6; i += 1) {
    tag += ROMAN[(hash >>> 0) % 26];
    hash = Math.imul(hash, 31) + 7;
  }
  return tag;
}

function toUnicodeCMap(texts) {
  const entries = [...texts].sort((a, b) => a[0] - b[0]);
  const blocks = [];
  for (let i = 0; i < entries.length; i += 100) {
    const part = entries.slice(i, i + 100);
    blocks.push(`${part.length} beginbfchar\n${part.map(([glyph, text]) => `<${hex4(glyph)}> <${utf16Hex(text)}>`).join('\n')}\nendbfchar`);
  }
  return [
    '/CIDInit /ProcSet findresource begin', '12 dict begin', 'begincmap',
    '/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def',
    '/CMapName /Adobe-Identity-UCS def', '/CMapType 2 def',
    '1 begincodespacerange', '<0000> <FFFF>', 'endcodespacerange',
    ...blocks,
    'endcmap', 'CMapName currentdict /CMap defineresource pop', 'end', 'end',
  ].join('\n');
}

// The PostScript-safe name of a face.
function baseName(face) {
  const family = face.family.replace(/[^A-Za-z0-9]/g, '') || 'Font';
  return `${family}-${face.weight}${face.italic ? 'Italic' : ''}`;
}

// The text each shaped glyph copies as: a cluster's characters go with the
// first of its glyphs in reading order, the others copy as nothing.
function clusterTexts(glyphs, text, rtl) {
  const starts = [...new Set(glyphs.map((g) => g.cluster))].sort((a, b) => a - b);
  const ends = new Map(starts.map((start, i) => [start, starts[i + 1] ?? text.length]));
  const texts = new Map();
  const seen = new Set();
  for (const g of rtl ? [...glyphs].reverse() : glyphs) {
    if (seen.has(g.cluster)) continue;
    seen.add(g.cluster);
    texts.set(g, text.slice(g.cluster, ends.get(g.cluster)));
  }
  return texts;
}

export class PdfText {
  #file;
  #fonts;
  #loadHarfBuzz;
  #hb = null;
  // face key -> the face's shaper, for every face looked at
  #shapers = new Map();
  // face key -> {face, shaper, name, ref, glyphs: Map glyph -> text}, for the faces drawn with
  #used = new Map();
  // chain key -> FaceChain
  #chains = new Map();

  // `fonts` is a FontFiles; `loadHarfBuzz()` gives the engine, asked for
  // with the first text (a PDF of shapes alone never loads it).
  constructor(file, fonts, loadHarfBuzz) {
    this.#file = file;
    this.#fonts = fonts;
    this.#loadHarfBuzz = loadHarfBuzz;
  }

  #chain(family, weight, italic) {
    const key = `${family}\n${weight}\n${italic}`;
    if (!this.#chains.has(key)) this.#chains.set(key, this.#fonts.chain(family, weight, italic));
    return this.#chains.get(key);
  }

  #shaper(face) {
    if (!this.#shapers.has(face.key)) this.#shapers.set(face.key, this.#hb.face(face.bytes, face.index));
    return this.#shapers.get(face.key);
  }

  #entry(face) {
    let entry = this.#used.get(face.key);
    if (!entry) {
      entry = { face, shaper: this.#shaper(face), name: `/T${this.#used.size + 1}`, ref: this.#file.reserve(), glyphs: new Map() };
      this.#used.set(face.key, entry);
    }
    return entry;
  }

  // The first face of the chain with a glyph for `codePoint`.
  async #faceFor(chain, codePoint) {
    for (let i = 0; i < chain.length; i += 1) {
      for (const face of await chain.at(i)) if (this.#shaper(face).glyph(codePoint)) return face;
    }
    return null;
  }

  // The runs of a line: [{face, text, rtl}] in logical order.
  async #runs(text, chain) {
    const runs = [];
    let first = null;
    for (let i = 0; i < chain.length && !first; i += 1) [first = null] = await chain.at(i);
    if (!first) {
      // A PDF without the words would look done but not be.
      const failure = this.#fonts.failure;
      if (failure) throw new Error(`The fonts could not be read: ${failure.message}`);
      return runs;
    }
    for (const ch of text) {
      const codePoint = ch.codePointAt(0);
      const last = runs.at(-1);
      // Marks and joiners belong to the character before them.
      if (last && ATTACHED.test(ch)) {
        last.text += ch;
        continue;
      }
      // Each character is set in the first face that has it, as the engine does.
      const face = (await this.#faceFor(chain, codePoint)) ?? first;
      // Spaces and punctuation go the way of the text before them.
      const rtl = RTL.test(ch) || (NEUTRAL.test(ch) && last?.face === face && last.rtl);
      if (last && last.face === face && last.rtl === rtl) last.text += ch;
      else runs.push({ face, text: ch, rtl });
    }
    return runs;
  }

  // Runs in the order they are drawn from left to right: a line reads left
  // to right, and each stretch of right-to-left runs is turned round.
  static visualOrder(runs) {
    const out = [];
    let stretch = [];
    runs.forEach((run, i) => {
      // Numbers between right-to-left words stay inside their stretch.
      const inside = stretch.length > 0 && /^[\p{N}\s]*$/u.test(run.text) && runs[i + 1]?.rtl;
      if (run.rtl || inside) {
        stretch.push(run);
        return;
      }
      out.push(...stretch.reverse(), run);
      stretch = [];
    });
    return [...out, ...stretch.reverse()];
  }

  // Content operators of one line set at `size`, its baseline at x, y of
  // the drawing's (y downward) space.
  async line(text, { x, y, size, family, weight, italic }) {
    this.#hb ??= await this.#loadHarfBuzz();
    const chain = this.#chain(family, weight, italic);
    const runs = PdfText.visualOrder(await this.#runs(text, chain));
    if (runs.length === 0) return [];
    const ops = [`q 1 0 0 -1 ${num(x)} ${num(y)} cm`, 'BT'];
    const bold = Number(weight) >= 600 || weight === 'bold';
    let pen = 0;
    let stroking = null;
    for (const run of runs) {
      const entry = this.#entry(run.face);
      const { shaper } = entry;
      const scale = size / shaper.upem;
      const skew = italic && !run.face.italic ? OBLIQUE : 0;
      // A face lighter than the weight asked for is thickened, as the engine does.
      const thicken = bold && run.face.weight < 600;
      if (thicken !== stroking) {
        // Render mode 2 fills and strokes the outlines; 0 only fills.
        ops.push(thicken ? `${num(Math.max(size / 24, 0.5))} w 2 Tr` : '0 Tr');
        stroking = thicken;
      }
      ops.push(`${entry.name} ${num(size)} Tf`);
      const glyphs = shaper.shape(run.text, run.rtl ? DIRECTION_RTL : DIRECTION_LTR);
      const texts = clusterTexts(glyphs, run.text, run.rtl);
      let shown = null;
      const flush = () => {
        if (shown) ops.push(`[${shown.join('')}] TJ`);
        shown = null;
      };
      for (const g of glyphs) {
        // The missing glyph stands for any character: it copies as none.
        const copied = g.glyph !== 0 ? (texts.get(g) ?? '') : '';
        if (!entry.glyphs.has(g.glyph) || (copied && !entry.glyphs.get(g.glyph))) entry.glyphs.set(g.glyph, copied);
        const offset = g.xOffset || g.yOffset;
        if (offset || !shown) {
          flush();
          ops.push(`1 0 ${num(skew)} 1 ${num(pen + g.xOffset * scale)} ${num(g.yOffset * scale)} Tm`);
          shown = [];
        }
        shown.push(`<${hex4(g.glyph)}>`);
        const natural = shaper.advance(g.glyph);
        if (offset) flush();
        else if (natural !== g.xAdvance) shown.push(` ${num(((natural - g.xAdvance) * 1000) / shaper.upem)} `);
        pen += g.xAdvance * scale;
      }
      flush();
    }
    ops.push('ET', 'Q');
    return ops;
  }

  // The resource entries of the fonts used.
  resourceEntries() {
    return [...this.#used.values()].map((entry) => `${entry.name} ${entry.ref} 0 R`).join(' ');
  }

  // Writes every used face as a subset; the shapers are let go.
  async finish() {
    for (const entry of this.#used.values()) await this.#write(entry);
    for (const shaper of this.#shapers.values()) shaper.destroy();
    this.#shapers.clear();
  }

  async #write({ face, shaper, ref, glyphs }) {
    const file = this.#file;
    const ids = [...glyphs.keys()].sort((a, b) => a - b);
    const codePoints = new Set();
    for (const text of glyphs.values()) for (const ch of text) codePoints.add(ch.codePointAt(0));
    const program = this.#hb.subset(face.bytes, face.index, ids, [...codePoints]);
    const name = `${subsetTag(ids, face.key)}+${baseName(face)}`;
    const cff = program && String.fromCharCode(...program.subarray(0, 4)) === 'OTTO';
    const unit = 1000 / shaper.upem;
    const widths = ids.map((glyph) => `${glyph} [${num(shaper.advance(glyph) * unit)}]`).join(' ');
    const embedded = program
      ? `${cff ? '/FontFile3' : '/FontFile2'} ${file.stream(`${cff ? '/Subtype /OpenType ' : ''}/Filter /FlateDecode`, await deflate(program))} 0 R`
      : '';
    const flags = 4 | (face.italic ? 64 : 0);
    const metrics = shaper.metrics();
    const box = metrics.box.map((value) => num(value * unit)).join(' ');
    const ascent = num(metrics.ascender * unit);
    const descriptor = file.add(`<< /Type /FontDescriptor /FontName /${name} /Flags ${flags} /FontBBox [${box}] `
      + `/ItalicAngle ${face.italic ? -12 : 0} /Ascent ${ascent} /Descent ${num(metrics.descender * unit)} /CapHeight ${ascent} `
      + `/StemV ${face.weight >= 600 ? 120 : 80} ${embedded} >>`);
    const cid = file.add(`<< /Type /Font /Subtype /${cff ? 'CIDFontType0' : 'CIDFontType2'} /BaseFont /${name} `
      + '/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> '
      + `/FontDescriptor ${descriptor} 0 R /DW 0 /W [${widths}]${cff ? '' : ' /CIDToGIDMap /Identity'} >>`);
    const mapped = [...glyphs].filter(([, text]) => text);
    const toUnicode = file.stream('/Filter /FlateDecode', await deflate(new TextEncoder().encode(toUnicodeCMap(mapped))));
    file.set(ref, `<< /Type /Font /Subtype /Type0 /BaseFont /${name} /Encoding /Identity-H /DescendantFonts [${cid} 0 R] /ToUnicode ${toUnicode} 0 R >>`);
  }
}
