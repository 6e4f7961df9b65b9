// A PDF file's object graph: the cross-reference sections (tables and
// streams, followed through /Prev), objects inside object streams, stream
// data through its filters, and the page tree. A file whose cross-reference
// data is damaged is read by scanning for its objects instead.

import { Lexer, Op, Ref, indexOf, lastIndexOf, nameOf, readObject, isSpace } from './objects.js';
import { inflate } from '../../model/zip-reader.js';

export const LIMITS = {
  bytes: 64 << 20,
  streamBytes: 32 << 20,
  decodedBytes: 128 << 20,
  objects: 500_000,
  sections: 32,
  pages: 100,
};

export class PdfStream {
  constructor(dict, data) {
    this.dict = dict;
    this.data = data;
  }
}

export class PdfDocument {
  #bytes;
  #entries = new Map();
  #cache = new Map();
  #resolving = new Set();
  #objectStreams = new Map();
  #decoded = 0;
  trailer = new Map();

  constructor(bytes) {
    if (!(bytes instanceof Uint8Array)) throw new Error('No PDF data arrived.');
    if (bytes.length > LIMITS.bytes) throw new Error('The PDF file is too large.');
    if (indexOf(bytes, '%PDF-', 0, 1024) < 0) throw new Error('This is not a PDF file.');
    this.#bytes = bytes;
  }

  // Reads the cross-reference data (or scans for objects when it is damaged).
  async open() {
    let ok = false;
    try {
      ok = await this.#readSections();
    } catch {
      ok = false;
    }
    if (!ok || !(this.trailer.get('Root') instanceof Ref)) this.#scan();
    if (this.trailer.has('Encrypt')) throw new Error('Encrypted PDF files cannot be imported.');
    return this;
  }

  async #readSections() {
    const bytes = this.#bytes;
    const mark = lastIndexOf(bytes, 'startxref');
    if (mark < 0) return false;
    const lexer = new Lexer(bytes, mark + 9);
    let offset = lexer.next();
    const seen = new Set();
    let first = true;
    while (Number.isInteger(offset) && offset >= 0 && offset < bytes.length && !seen.has(offset)) {
      if (seen.size >= LIMITS.sections) break;
      seen.add(offset);
      const trailer = await this.#readSection(offset);
      if (!trailer) return first ? false : true;
      if (first) this.trailer = trailer;
      first = false;
      offset = trailer.get('Prev');
    }
    return !first;
  }

  // One section at `offset`; its trailer dictionary, or null.
  async #readSection(offset) {
    const lexer = new Lexer(this.#bytes, offset);
    const token = lexer.next();
    if (token instanceof Op && token.op === 'xref') return this.#readTable(lexer);
    if (typeof token === 'number') {
      const object = this.#parseAt(offset);
      if (object instanceof PdfStream && nameOf(object.dict.get('Type')) === 'XRef') {
        await this.#readXrefStream(object);
        return object.dict;
      }
    }
    return null;
  }

  #remember(num, entry) {
    if (this.#entries.size >= LIMITS.objects) throw new Error('The PDF file holds too many objects.');
    // Newer sections are read first and win.
    if (!this.#entries.has(num)) this.#entries.set(num, entry);
  }

  #readTable(lexer) {
    for (;;) {
      const start = lexer.next();
      if (start instanceof Op && start.op === 'trailer') {
        const trailer = readObject(lexer);
        return trailer instanceof Map ? trailer : null;
      }
      const count = lexer.next();
      if (!Number.isInteger(start) || !Number.isInteger(count) || count < 0) return null;
      for (let i = 0; i < count; i += 1) {
        const at = lexer.next();
        lexer.next();
        const kind = lexer.next();
        if (!(kind instanceof Op)) return null;
        if (kind.op === 'n' && Number.isInteger(at)) this.#remember(start + i, { offset: at });
        else if (kind.op === 'f') this.#remember(start + i, { free: true });
      }
    }
  }

  async #readXrefStream(stream) {
    const widths = stream.dict.get('W');
    if (!Array.isArray(widths) || widths.length < 3 || !widths.every((w) => Number.isInteger(w) && w >= 0 && w <= 8)) {
      throw new Error('Damaged cross-reference stream');
    }
    const size = stream.dict.get('Size');
    const index = Array.isArray(stream.dict.get('Index')) ? stream.dict.get('Index') : [0, size];
    const data = await this.decode(stream);
    const row = widths[0] + widths[1] + widths[2];
    let at = 0;
    const field = (width, fallback) => {
      if (width === 0) return fallback;
      let value = 0;
      for (let i = 0; i < width; i += 1) value = value * 256 + (data[at + i] ?? 0);
      at += width;
      return value;
    };
    for (let pair = 0; pair + 1 < index.length; pair += 2) {
      const start = index[pair];
      const count = index[pair + 1];
      if (!Number.isInteger(start) || !Number.isInteger(count) || count < 0) break;
      for (let i = 0; i < count && at + row <= data.length; i += 1) {
        const type = field(widths[0], 1);
        const a = field(widths[1], 0);
        const b = field(widths[2], 0);
        if (type === 1) this.#remember(start + i, { offset: a });
        else if (type === 2) this.#remember(start + i, { inStream: a, index: b });
        else this.#remember(start + i, { free: true });
      }
    }
  }

  // Finds "N G obj" throughout the file, and the last trailer with a /Root.
  #scan() {
    const bytes = this.#bytes;
    this.#entries.clear();
    this.#cache.clear();
    const found = new Map();
    for (let at = indexOf(bytes, 'obj'); at >= 0 && found.size < LIMITS.objects; at = indexOf(bytes, 'obj', at + 3)) {
      // Walk back over "N G ".
      let i = at - 1;
      while (i >= 0 && isSpace(bytes[i])) i -= 1;
      while (i >= 0 && bytes[i] >= 0x30 && bytes[i] <= 0x39) i -= 1;
      while (i >= 0 && isSpace(bytes[i])) i -= 1;
      const numEnd = i + 1;
      while (i >= 0 && bytes[i] >= 0x30 && bytes[i] <= 0x39) i -= 1;
      if (numEnd === i + 1) continue;
      const lexer = new Lexer(bytes, i + 1, at);
      const num = lexer.next();
      if (Number.isInteger(num)) found.set(num, { offset: i + 1 });
    }
    for (const [num, entry] of found) this.#entries.set(num, entry);
    for (let at = lastIndexOf(bytes, 'trailer'); at >= 0; at = lastIndexOf(bytes, 'trailer', at)) {
      const trailer = readObject(new Lexer(bytes, at + 7));
      if (trailer instanceof Map && trailer.get('Root') instanceof Ref) {
        this.trailer = trailer;
        return;
      }
    }
    for (const num of found.keys()) {
      const object = this.#parseAt(found.get(num).offset);
      const dict = object instanceof PdfStream ? object.dict : object;
      if (dict instanceof Map && nameOf(dict.get('Type')) === 'Catalog') {
        this.trailer = new Map([['Root', new Ref(num, 0)]]);
        return;
      }
    }
  }

  // The object "N G obj … endobj" at `offset`; streams keep their raw data.
  #parseAt(offset) {
    const bytes = this.#bytes;
    const lexer = new Lexer(bytes, offset);
    lexer.next();
    lexer.next();
    const keyword = lexer.next();
    if (!(keyword instanceof Op) || keyword.op !== 'obj') return null;
    const value = readObject(lexer);
    if (!(value instanceof Map)) return value;
    const mark = lexer.at;
    const next = lexer.next();
    if (!(next instanceof Op) || next.op !== 'stream') {
      lexer.at = mark;
      return value;
    }
    let start = lexer.at;
    if (bytes[start] === 13) start += 1;
    if (bytes[start] === 10) start += 1;
    let length = value.get('Length');
    if (length instanceof Ref) length = this.#lengthOf(length);
    let end = Number.isInteger(length) && length >= 0 ? start + length : -1;
    if (end < 0 || end > bytes.length || indexOf(bytes, 'endstream', end, end + 32) < 0) {
      end = indexOf(bytes, 'endstream', start);
      if (end < 0) end = bytes.length;
      while (end > start && (bytes[end - 1] === 10 || bytes[end - 1] === 13)) end -= 1;
    }
    if (end - start > LIMITS.streamBytes) throw new Error('A PDF stream is too large.');
    return new PdfStream(value, bytes.subarray(start, end));
  }

  // A stream's /Length kept in an object of its own (never a stream itself).
  #lengthOf(ref) {
    const entry = this.#entries.get(ref.num);
    if (!entry || entry.offset === undefined || this.#resolving.has(ref.num)) return null;
    this.#resolving.add(ref.num);
    try {
      const value = this.#parseAt(entry.offset);
      return typeof value === 'number' ? value : null;
    } catch {
      return null;
    } finally {
      this.#resolving.delete(ref.num);
    }
  }

  // The object a value stands for: references are followed, others returned.
  async resolve(value) {
    if (!(value instanceof Ref)) return value;
    const { num } = value;
    if (this.#cache.has(num)) return this.#cache.get(num);
    const entry = this.#entries.get(num);
    if (!entry || entry.free || this.#resolving.has(num)) return null;
    this.#resolving.add(num);
    let object = null;
    try {
      if (entry.offset !== undefined) object = this.#parseAt(entry.offset);
      else if (entry.inStream !== undefined) object = await this.#fromObjectStream(entry.inStream, entry.index);
    } catch {
      object = null;
    } finally {
      this.#resolving.delete(num);
    }
    this.#cache.set(num, object);
    return object;
  }

  async #fromObjectStream(streamNum, index) {
    let offsets = this.#objectStreams.get(streamNum);
    if (!offsets) {
      const stream = await this.resolve(new Ref(streamNum, 0));
      if (!(stream instanceof PdfStream)) return null;
      const data = await this.decode(stream);
      const count = stream.dict.get('N');
      const first = stream.dict.get('First');
      if (!Number.isInteger(count) || !Number.isInteger(first) || count < 0 || first < 0) return null;
      const lexer = new Lexer(data);
      const list = [];
      for (let i = 0; i < count && i < LIMITS.objects; i += 1) {
        lexer.next();
        const at = lexer.next();
        if (!Number.isInteger(at)) break;
        list.push(first + at);
      }
      offsets = { data, list };
      this.#objectStreams.set(streamNum, offsets);
    }
    const at = offsets.list[index];
    if (at === undefined || at >= offsets.data.length) return null;
    return readObject(new Lexer(offsets.data, at));
  }

  // A stream's data through its filters (Flate, with PNG predictors, the
  // ASCII ones and run lengths); other filters are refused.
  async decode(stream) {
    const { data, filter } = await this.decodeImage(stream);
    if (filter) throw new Error(`PDF filter ${filter} is not supported`);
    return data;
  }

  // A picture's data through every filter before its image codec; `filter`
  // names that codec (such as DCTDecode, whose data is a JPEG file), or is
  // null when the data are samples.
  async decodeImage(stream) {
    let data = stream.data;
    const filters = [].concat(stream.dict.get('Filter') ?? []).map(nameOf);
    const parms = [].concat(stream.dict.get('DecodeParms') ?? []);
    for (let i = 0; i < filters.length; i += 1) {
      const filter = IMAGE_FILTERS[filters[i]] ?? filters[i];
      if (filter === 'FlateDecode' || filter === 'Fl') {
        data = await inflate(data, LIMITS.streamBytes, { format: 'deflate', partial: true });
        const p = parms[i] instanceof Map ? parms[i] : null;
        if (p && Number(p.get('Predictor')) >= 10) data = unpredict(data, p);
      } else if (filter === 'ASCIIHexDecode' || filter === 'AHx') {
        data = new Lexer(Uint8Array.from([0x3c, ...data.subarray(0, LIMITS.streamBytes), 0x3e])).next().bytes;
      } else if (filter === 'ASCII85Decode' || filter === 'A85') {
        data = ascii85(data);
      } else if (filter === 'RunLengthDecode' || filter === 'RL') {
        data = runLength(data);
      } else if (i === filters.length - 1 && Object.values(IMAGE_FILTERS).includes(filter)) {
        this.#count(data);
        return { data, filter };
      } else {
        throw new Error(`PDF filter ${filter} is not supported`);
      }
    }
    this.#count(data);
    return { data, filter: null };
  }

  #count(data) {
    this.#decoded += data.length;
    if (this.#decoded > LIMITS.decodedBytes) throw new Error('The PDF file expands past what can be read.');
  }

  // The page dictionaries in order, each with what it inherits.
  async pages() {
    const catalog = await this.resolve(this.trailer.get('Root'));
    if (!(catalog instanceof Map)) throw new Error('The PDF file has no page tree.');
    const pages = [];
    const seen = new Set();
    const walk = async (ref, inherited, depth) => {
      if (depth > 32 || pages.length >= LIMITS.pages) return;
      if (ref instanceof Ref) {
        if (seen.has(ref.num)) return;
        seen.add(ref.num);
      }
      const node = await this.resolve(ref);
      if (!(node instanceof Map)) return;
      const own = { ...inherited };
      for (const key of ['MediaBox', 'CropBox', 'Resources', 'Rotate']) {
        if (node.has(key)) own[key] = await this.resolve(node.get(key));
      }
      const kids = await this.resolve(node.get('Kids'));
      if (Array.isArray(kids) && nameOf(node.get('Type')) !== 'Page') {
        for (const kid of kids) await walk(kid, own, depth + 1);
      } else {
        pages.push({ dict: node, ...own });
      }
    };
    await walk(catalog.get('Pages'), {}, 0);
    return pages;
  }
}

// Image codecs by their names and abbreviations.
const IMAGE_FILTERS = { DCTDecode: 'DCTDecode', DCT: 'DCTDecode', JPXDecode: 'JPXDecode', JBIG2Decode: 'JBIG2Decode', CCITTFaxDecode: 'CCITTFaxDecode', CCF: 'CCITTFaxDecode' };

function ascii85(data) {
  const out = new Uint8Array(Math.min(LIMITS.streamBytes, Math.ceil((data.length * 4) / 5) + data.length * 4));
  let length = 0;
  let group = [];
  const flush = (count) => {
    let value = 0;
    for (let i = 0; i < 5; i += 1) value = value * 85 + (group[i] ?? 84);
    for (let i = 0; i < count - 1 && length < out.length; i += 1) out[length++] = (value >>> (24 - 8 * i)) & 0xff;
    group = [];
  };
  for (let i = 0; i < data.length && length < out.length; i += 1) {
    const c = data[i];
    if (c === 0x7e) break;
    if (c === 0x7a && group.length === 0) {
      for (let k = 0; k < 4 && length < out.length; k += 1) out[length++] = 0;
    } else if (c >= 0x21 && c <= 0x75) {
      group.push(c - 0x21);
      if (group.length === 5) flush(5);
    }
  }
  if (group.length > 1) flush(group.length);
  return out.subarray(0, length);
}

function runLength(data) {
  const parts = [];
  let total = 0;
  for (let i = 0; i < data.length && total < LIMITS.streamBytes;) {
    const n = data[i];
    if (n === 128) break;
    if (n < 128) {
      const piece = data.subarray(i + 1, i + 2 + n);
      parts.push(piece);
      total += piece.length;
      i += n + 2;
    } else {
      parts.push(new Uint8Array(257 - n).fill(data[i + 1] ?? 0));
      total += 257 - n;
      i += 2;
    }
  }
  const out = new Uint8Array(Math.min(total, LIMITS.streamBytes));
  let at = 0;
  for (const part of parts) {
    const piece = part.subarray(0, out.length - at);
    out.set(piece, at);
    at += piece.length;
  }
  return out;
}

// Undoes the PNG row filters (predictors 10 to 15).
function unpredict(data, parms) {
  const columns = Math.max(1, Math.min(1 << 16, Number(parms.get('Columns')) || 1));
  const colors = Math.max(1, Math.min(32, Number(parms.get('Colors')) || 1));
  const bits = Math.max(1, Math.min(16, Number(parms.get('BitsPerComponent')) || 8));
  const bpp = Math.max(1, Math.ceil((colors * bits) / 8));
  const rowBytes = Math.ceil((columns * colors * bits) / 8);
  const rows = Math.floor(data.length / (rowBytes + 1));
  const out = new Uint8Array(rows * rowBytes);
  for (let r = 0; r < rows; r += 1) {
    const type = data[r * (rowBytes + 1)];
    const src = r * (rowBytes + 1) + 1;
    const dst = r * rowBytes;
    for (let i = 0; i < rowBytes; i += 1) {
      const left = i >= bpp ? out[dst + i - bpp] : 0;
      const up = r > 0 ? out[dst - rowBytes + i] : 0;
      const corner = r > 0 && i >= bpp ? out[dst - rowBytes + i - bpp] : 0;
      let value = data[src + i];
      if (type === 1) value += left;
      else if (type === 2) value += up;
      else if (type === 3) value += (left + up) >> 1;
      else if (type === 4) {
        const p = left + up - corner;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - corner);
        value += pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
      }
      out[dst + i] = value & 0xff;
    }
  }
  return out;
}
