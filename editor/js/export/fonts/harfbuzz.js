// HarfBuzz, the shaping engine, and its subsetter, compiled to WebAssembly
// (the npm package harfbuzzjs, copied into vendor/harfbuzzjs by the build).
// The package's own JavaScript glue is not used: it reads its path from the
// page's URL and builds helper functions at run time, and the two modules
// need only a handful of plain imports, which this file gives them. Both
// files come from the page's own server.

const FOLDER = new URL('../../../vendor/harfbuzzjs/', import.meta.url);
// The two modules are about half a megabyte each.
const MAX_WASM_BYTES = 8 * 1024 * 1024;

const HB_MEMORY_MODE_READONLY = 1;
export const DIRECTION_LTR = 4;
export const DIRECTION_RTL = 5;
const SUBSET_FLAGS_RETAIN_GIDS = 2;
const INFO_SIZE = 20;
const HEAD_TAG = 0x68656164;

async function readWasm(url) {
  if (url.protocol === 'file:') {
    // Node, for the page's tests.
    const { readFile } = await import('node:fs/promises');
    return new Uint8Array(await readFile(url));
  }
  const response = await fetch(url, { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`The shaping engine could not be loaded (${response.status}).`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (bytes.length > MAX_WASM_BYTES) throw new Error('The shaping engine file is too large.');
  return bytes;
}

// The instance's memory as it is now: it may grow during any call.
const heap = (exports) => new Uint8Array(exports.memory.buffer);

function copyIn(exports, bytes) {
  const ptr = exports.malloc(bytes.length);
  if (!ptr) throw new Error('Out of memory for a font.');
  heap(exports).set(bytes, ptr);
  return ptr;
}

// A face of a font file, ready to map characters and shape text in font units.
class ShapingFace {
  #hb;
  #data;
  #blob;
  #face;
  #font;
  #scratch;

  constructor(hb, bytes, index) {
    this.#hb = hb;
    this.#data = copyIn(hb, bytes);
    this.#blob = hb.hb_blob_create(this.#data, bytes.length, HB_MEMORY_MODE_READONLY, 0, 0);
    this.#face = hb.hb_face_create(this.#blob, index);
    this.#font = hb.hb_font_create(this.#face);
    this.#scratch = hb.malloc(8);
    this.upem = hb.hb_face_get_upem(this.#face) || 1000;
  }

  // The glyph of a character, or 0 when the face has none.
  glyph(codePoint) {
    const hb = this.#hb;
    if (!hb.hb_font_get_nominal_glyph(this.#font, codePoint, this.#scratch)) return 0;
    return new Uint32Array(hb.memory.buffer, this.#scratch, 1)[0];
  }

  advance(glyph) {
    return this.#hb.hb_font_get_glyph_h_advance(this.#font, glyph);
  }

  // The face's box around all its glyphs [xMin, yMin, xMax, yMax] (from its
  // head table) and its ascender and descender, in font units.
  metrics() {
    const hb = this.#hb;
    const extents = hb.malloc(48);
    const lengthAt = hb.malloc(4);
    try {
      hb.hb_font_get_h_extents(this.#font, extents);
      const [ascender, descender] = new Int32Array(hb.memory.buffer, extents, 2);
      const head = hb.hb_face_reference_table(this.#face, HEAD_TAG);
      const data = hb.hb_blob_get_data(head, lengthAt);
      const length = new Uint32Array(hb.memory.buffer, lengthAt, 1)[0];
      let box = [0, descender, this.upem, ascender];
      if (data && length >= 44) {
        const view = new DataView(hb.memory.buffer, data, length);
        box = [36, 38, 40, 42].map((at) => view.getInt16(at));
      }
      hb.hb_blob_destroy(head);
      return { box, ascender, descender };
    } finally {
      hb.free(extents);
      hb.free(lengthAt);
    }
  }

  // The glyphs of `text` in visual order: {glyph, cluster (an index into
  // text), xAdvance, yAdvance, xOffset, yOffset}.
  shape(text, direction) {
    const hb = this.#hb;
    const buffer = hb.hb_buffer_create();
    const units = hb.malloc(text.length * 2 + 2);
    try {
      const words = new Uint16Array(hb.memory.buffer, units, text.length);
      for (let i = 0; i < text.length; i += 1) words[i] = text.charCodeAt(i);
      hb.hb_buffer_add_utf16(buffer, units, text.length, 0, text.length);
      hb.hb_buffer_guess_segment_properties(buffer);
      hb.hb_buffer_set_direction(buffer, direction);
      hb.hb_shape(this.#font, buffer, 0, 0);
      const count = hb.hb_buffer_get_length(buffer);
      const infos = new Uint32Array(hb.memory.buffer, hb.hb_buffer_get_glyph_infos(buffer, 0), count * (INFO_SIZE / 4));
      const positions = new Int32Array(hb.memory.buffer, hb.hb_buffer_get_glyph_positions(buffer, 0), count * (INFO_SIZE / 4));
      const glyphs = [];
      for (let i = 0; i < count; i += 1) {
        const at = i * (INFO_SIZE / 4);
        glyphs.push({
          glyph: infos[at], cluster: infos[at + 2],
          xAdvance: positions[at], yAdvance: positions[at + 1], xOffset: positions[at + 2], yOffset: positions[at + 3],
        });
      }
      return glyphs;
    } finally {
      hb.free(units);
      hb.hb_buffer_destroy(buffer);
    }
  }

  destroy() {
    const hb = this.#hb;
    hb.hb_font_destroy(this.#font);
    hb.hb_face_destroy(this.#face);
    hb.hb_blob_destroy(this.#blob);
    hb.free(this.#data);
    hb.free(this.#scratch);
  }
}

export class HarfBuzz {
  #hb;
  #subset;

  constructor(hb, subset) {
    this.#hb = hb;
    this.#subset = subset;
  }

  face(bytes, index = 0) {
    return new ShapingFace(this.#hb, bytes, index);
  }

  // A font file of face `index` of `bytes` holding only `glyphs` (and what
  // they are drawn from), each at its own glyph number; null when the
  // subsetter refuses the font.
  subset(bytes, index, glyphs, codePoints = []) {
    const hb = this.#subset;
    const data = copyIn(hb, bytes);
    const blob = hb.hb_blob_create(data, bytes.length, HB_MEMORY_MODE_READONLY, 0, 0);
    const face = hb.hb_face_create(blob, index);
    const input = hb.hb_subset_input_create_or_fail();
    let result = null;
    try {
      if (!input) return null;
      const glyphSet = hb.hb_subset_input_glyph_set(input);
      for (const glyph of glyphs) hb.hb_set_add(glyphSet, glyph);
      const unicodes = hb.hb_subset_input_unicode_set(input);
      for (const codePoint of codePoints) hb.hb_set_add(unicodes, codePoint);
      // Kept glyph numbers let the text name glyphs by their numbers in the
      // whole font, for TrueType and CFF outlines alike.
      hb.hb_subset_input_set_flags(input, SUBSET_FLAGS_RETAIN_GIDS);
      const made = hb.hb_subset_or_fail(face, input);
      if (!made) return null;
      const out = hb.hb_face_reference_blob(made);
      const lengthAt = hb.malloc(4);
      const ptr = hb.hb_blob_get_data(out, lengthAt);
      const length = new Uint32Array(hb.memory.buffer, lengthAt, 1)[0];
      if (ptr && length) result = heap(hb).slice(ptr, ptr + length);
      hb.free(lengthAt);
      hb.hb_blob_destroy(out);
      hb.hb_face_destroy(made);
      return result;
    } finally {
      if (input) hb.hb_subset_input_destroy(input);
      hb.hb_face_destroy(face);
      hb.hb_blob_destroy(blob);
      hb.free(data);
    }
  }
}

async function instantiate(bytes, imports) {
  const { instance } = await WebAssembly.instantiate(bytes, imports);
  return instance.exports;
}

let loading = null;

// The engine, loaded once per page.
export function harfBuzz({ folder = FOLDER } = {}) {
  loading ??= (async () => {
    const [shaper, subsetter] = await Promise.all([
      readWasm(new URL('harfbuzz.wasm', folder)), readWasm(new URL('harfbuzz-subset.wasm', folder)),
    ]);
    let memory = null;
    const fail = () => { throw new Error('The shaping engine stopped.'); };
    const env = {
      _abort_js: fail,
      _emscripten_runtime_keepalive_clear: () => {},
      _setitimer_js: () => 0,
      emscripten_resize_heap: (wanted) => {
        const more = Math.ceil(((wanted >>> 0) - memory.buffer.byteLength) / 65536);
        try {
          memory.grow(Math.max(more, 1));
          return 1;
        } catch {
          return 0;
        }
      },
    };
    const hb = await instantiate(shaper, { env, wasi_snapshot_preview1: { proc_exit: fail } });
    memory = hb.memory;
    hb.__wasm_call_ctors();
    const subset = await instantiate(subsetter, {});
    subset._initialize();
    return new HarfBuzz(hb, subset);
  })();
  loading.catch(() => { loading = null; });
  return loading;
}
